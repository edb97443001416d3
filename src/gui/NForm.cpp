/*
 * Connects Qt forms to the core's localization interfaces. QtComponent wraps one QObject and reads
 * or writes its caption and hint through whichever Qt property that kind of object has, converting
 * between code page 1251 strings and QString. Adapter presents a form to kvelo::Localize: it
 * builds a name index of the form's descendants on the first lookup and keeps every component it
 * hands out alive for as long as it lives. TNForm registers a language-change hook when it is
 * constructed and removes it when it is destroyed, and each Localize call works through a new
 * Adapter.
 */
#include "NForm.h"

#include "QtText.h"
#include "platform/Cp1251.h"
#include "settings/Settings.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QWidget>
#include <deque>
#include <unordered_map>

namespace kvelo {
namespace {

// The tab widget whose page `widget` is, or null.
QTabWidget* tabOwning(QWidget* widget) {
    // A tab page sits inside the tab widget's internal stack, so the tab widget is the page's
    // grandparent; indexOf confirms the widget really is one of its pages.
    QWidget* stack = widget->parentWidget();
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(widget) >= 0 ? tabs : nullptr;
}

// A hint "short|long" gives the tool tip before the bar and the status bar text after it.
void setHintOf(QObject* object, const QString& hint) {
    // Only the first bar splits: "Open|Opens a document" gives the tip "Open" and the status
    // "Opens a document", "a|b|c" gives "a" and "b|c", and a hint without a bar goes whole into
    // both.
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    const QString tip = bar < 0 ? hint : hint.left(bar);
    const QString status = bar < 0 ? hint : hint.mid(bar + 1);
    if (auto* action = qobject_cast<QAction*>(object)) {
        action->setToolTip(tip);
        action->setStatusTip(status);
    } else if (auto* widget = qobject_cast<QWidget*>(object)) {
        // A tab page's tip is also put on its tab header.
        if (QTabWidget* tabs = tabOwning(widget)) tabs->setTabToolTip(tabs->indexOf(widget), tip);
        widget->setToolTip(tip);
        widget->setStatusTip(status);
    }
}

QString hintOf(QObject* object) {
    // Only the status tip is read back, so a hint set as "short|long" returns as "long".
    if (auto* action = qobject_cast<QAction*>(object)) return action->statusTip();
    if (auto* widget = qobject_cast<QWidget*>(object)) return widget->statusTip();
    return {};
}

// Actions are tried first because they are not widgets; the specific widget kinds must come before
// the generic tab-page and window-title fallback, since they are widgets too.
QString captionOf(QObject* object) {
    if (auto* a = qobject_cast<QAction*>(object)) return a->text();
    if (auto* m = qobject_cast<QMenu*>(object)) return m->title();
    if (auto* b = qobject_cast<QAbstractButton*>(object)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(object)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(object)) return e->text();
    if (auto* g = qobject_cast<QGroupBox*>(object)) return g->title();
    auto* w = qobject_cast<QWidget*>(object);
    if (QTabWidget* tabs = w ? tabOwning(w) : nullptr) return tabs->tabText(tabs->indexOf(w));
    return w ? w->windowTitle() : QString();
}

void setCaptionOf(QObject* object, const QString& text) {
    // Each branch returns the void result of its setter, so the chain stops at the first kind that
    // matches, in the same order as captionOf.
    if (auto* a = qobject_cast<QAction*>(object)) return a->setText(text);
    if (auto* m = qobject_cast<QMenu*>(object)) return m->setTitle(text);
    if (auto* b = qobject_cast<QAbstractButton*>(object)) return b->setText(text);
    if (auto* l = qobject_cast<QLabel*>(object)) return l->setText(text);
    if (auto* e = qobject_cast<QLineEdit*>(object)) return e->setText(text);
    if (auto* g = qobject_cast<QGroupBox*>(object)) return g->setTitle(text);
    auto* w = qobject_cast<QWidget*>(object);
    if (QTabWidget* tabs = w ? tabOwning(w) : nullptr)
        return tabs->setTabText(tabs->indexOf(w), text);
    if (w) w->setWindowTitle(text);
}

class QtComponent : public ILocalizableComponent {
public:
    // The object is not owned; the component is usable only while the object lives.
    explicit QtComponent(QObject* object) : object_(object) {}
    std::string Caption() const override { return ToCp1251(captionOf(object_)); }
    void SetCaption(const std::string& text) override { setCaptionOf(object_, FromCp1251(text)); }
    std::string Hint() const override { return ToCp1251(hintOf(object_)); }
    void SetHint(const std::string& text) override { setHintOf(object_, FromCp1251(text)); }

private:
    QObject* object_;
};

} // namespace

std::unique_ptr<ILocalizableComponent> MakeLocalizableComponent(QObject* object) {
    return std::make_unique<QtComponent>(object);
}

// The form as the core's localization sees it. Components are looked up
// among all descendants of the form (widgets, menus, actions).
class TNForm::Adapter : public ILocalizableForm {
public:
    explicit Adapter(QWidget* form) : form_(form) {}
    std::string FormName() const override { return ToCp1251(form_->objectName()); }
    std::string Caption() const override { return ToCp1251(form_->windowTitle()); }
    void SetCaption(const std::string& text) override { form_->setWindowTitle(FromCp1251(text)); }
    ILocalizableComponent* FindComponent(std::string_view name) override {
        if (byName_.empty()) indexDescendants();
        const auto found = byName_.find(name);
        if (found == byName_.end()) return nullptr;
        // Each call makes a new wrapper and stores it in components_, so the returned raw pointer
        // stays valid until the Adapter is destroyed; looking up the same name twice gives two
        // wrappers.
        components_.push_back(MakeLocalizableComponent(found->second));
        return components_.back().get();
    }

private:
    // Names compared as the language file's keys are: a form's section may
    // name tens of thousands of components, each looked up without a copy.
    struct NameHash {
        size_t operator()(std::string_view name) const {
            // The hash must give equal values to any two names SameName treats as equal, or
            // lookups would miss.
            return static_cast<size_t>(AnsiTextHash(name));
        }
    };
    struct SameName {
        bool operator()(std::string_view a, std::string_view b) const { return AnsiSameText(a, b); }
    };

    // Named descendants by code page 1251 name, the first in findChildren
    // order winning: one walk of the form however many keys the language
    // file has.
    void indexDescendants() {
        // findChildren searches recursively by default, so nested widgets, menus and actions all
        // enter the index.
        for (QObject* child : form_->findChildren<QObject*>())
            for (const QString& name :
                 {child->objectName(), child->property(kSecondComponentName).toString()})
                if (!name.isEmpty()) {
                    // The string is stored in names_ before the map entry is made, because the
                    // map's keys are views into these strings.
                    names_.push_back(ToCp1251(name));
                    byName_.emplace(names_.back(), child);
                }
    }

    QWidget* form_;
    std::deque<std::string> names_; // byName_'s keys (a deque never moves them)
    std::unordered_map<std::string_view, QObject*, NameHash, SameName> byName_;
    std::vector<std::unique_ptr<ILocalizableComponent>> components_;
};

TNForm::TNForm(QWidget* form) : form_(form) {
    // The hook captures this; the destructor removes it so that a later language change cannot
    // call into a destroyed TNForm.
    languageHook_ = OnLanguageChanged([this] { Localize(); });
}

TNForm::~TNForm() {
    RemoveLanguageHook(languageHook_);
}

void TNForm::Localize() {
    // form_ is a QPointer, so it becomes null once the form is destroyed.
    if (!form_) return;
    // A new adapter builds a new name index, so children added since the last call are found; its
    // components are destroyed when it goes out of scope.
    Adapter adapter(form_);
    kvelo::Localize(adapter);
    AfterLocalize();
}

} // namespace kvelo
