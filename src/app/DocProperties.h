// "Свойства документа": what the collection knows of one document (its
// title, number, date, type, issuing organ, base and note).
#pragma once

#include "gui/NForm.h"

#include <QDialog>
#include <cstdint>
#include <string>

class QLabel;

namespace kvelo {

class TKveloBases;

// Texts in code page 1251; empty where the base has nothing to say.
struct DocumentFacts {
    std::string title, number, date, type, organ, base, note;
};

// The facts of `docId`; all empty when no member selects it. Type and organ
// names come only from bases in the interface language (as in the search).
DocumentFacts ReadDocumentFacts(TKveloBases& catalogue, int32_t docId);

class TFrmDocProperties : public QDialog, public TNForm {
    Q_OBJECT
public:
    explicit TFrmDocProperties(const DocumentFacts& facts, QWidget* parent = nullptr);
    // The value shown on line `row` (0 title ... 6 note).
    QString Value(int row) const;

private:
    QLabel* values_[7];
};

} // namespace kvelo
