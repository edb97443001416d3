// The tools menu of the editor frame: the picture conversion dialog and the
// clean-up conversions, on the frame's editor in editing mode. Every command
// is one undo step of the editor.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QMenu;
class QTextEdit;

namespace kvelo {

namespace richedit {
class IPictureResolver;
enum class TBlankMessage;
} // namespace richedit
class TFormConvertPicture;

class TRichViewTools : public QObject {
    Q_OBJECT
public:
    // Connects the items of `tools` (found by object name) to the commands;
    // the object lives as long as the menu. `editor` and `pictures` must
    // outlive the menu.
    TRichViewTools(QMenu& tools, QTextEdit& editor, richedit::IPictureResolver* pictures);

    // Seams for tests; by default a message box and the modal dialog (true on OK).
    std::function<void(const QString& text)> ShowMessage;
    std::function<bool(TFormConvertPicture& dialog)> RunDialog;

    void ConvertPictures();         // "Преобразовать изображения..."
    void ConvertPicturesToBest();   // "Преобразование изображений"
    void ConvertSelectionToBlank(); // "Пустогравка"
    void ConvertBlankForms();       // "Конвертировать пустографки"
    void FormatMainTable();         // Ctrl+T
    void FixErrors();               // "Исправить возможные ошибки"
    void ConvertOldDocument();      // "TEST"

private:
    bool editing() const;
    void notifyBlank(richedit::TBlankMessage message);

    QTextEdit& editor_;
    richedit::IPictureResolver* pictures_;
};

} // namespace kvelo
