/*
 * Reads and writes name=value pairs kept in comma text. ParseCommaText splits a tag into items,
 * IndexOfName finds a pair by its name ignoring case, and ToCommaText joins the items again,
 * quoting any item that needs it. When setting a value would change nothing, the original tag is
 * returned, so it keeps its own spelling and quoting.
 */
#include "richedit/ItemTags.h"

#include <QStringList>

#include <algorithm>

namespace kvelo::richedit {

namespace {

bool IsBlank(QChar c) {
    return c.unicode() <= ' ';
}

// Reads one quoted string starting at text[i] == '"'; doubled quotes stand for one.
QString ReadQuoted(const QString& text, int& i) {
    // On return i is just past the closing quote, or at the end when the quote is never closed;
    // "\"a\"\"b\"" reads as a"b.
    QString value;
    for (++i; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('"')) {
            value += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
            value += text[++i];
        } else {
            ++i;
            break;
        }
    }
    return value;
}

// Comma text as a string list reads it: blanks outside quotes separate too.
QStringList ParseCommaText(const QString& text) {
    QStringList items;
    int i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
    };
    skipBlanks();
    while (i < text.size()) {
        if (text[i] == QLatin1Char('"')) {
            items << ReadQuoted(text, i);
        } else {
            const int start = i;
            // An unquoted item ends at a blank or a comma, so "a b" gives two items.
            while (i < text.size() && !IsBlank(text[i]) && text[i] != QLatin1Char(','))
                ++i;
            items << text.mid(start, i - start);
        }
        skipBlanks();
        // A comma with nothing after it adds an empty item, so "a," gives a and "", and "a,,b"
        // gives a, "" and b.
        if (i < text.size() && text[i] == QLatin1Char(',')) {
            ++i;
            if (i == text.size()) items << QString();
            skipBlanks();
        }
    }
    return items;
}

QString QuoteIfNeeded(const QString& item) {
    // Empty items are quoted as "" so that they survive a round trip through ParseCommaText.
    const bool plain = !item.isEmpty() && std::none_of(item.begin(), item.end(), [](QChar c) {
        return IsBlank(c) || c == QLatin1Char('"') || c == QLatin1Char(',');
    });
    if (plain) return item;
    QString quoted = item;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString ToCommaText(const QStringList& items) {
    QStringList parts;
    for (const QString& item : items)
        parts << QuoteIfNeeded(item);
    return parts.join(QLatin1Char(','));
}

// Index of the name=value pair called `name` (names compare ignoring case), -1 if none.
int IndexOfName(const QStringList& items, const QString& name) {
    for (int i = 0; i < items.size(); ++i) {
        // The name is the part before the first "=", and items without "=" never match.
        const int equals = items[i].indexOf(QLatin1Char('='));
        if (equals >= 0 &&
            QStringView(items[i]).left(equals).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

QString RV_GetItemProperty(const QString& tag, const QString& name) {
    const QStringList items = ParseCommaText(tag);
    const int index = IndexOfName(items, name);
    // The value is everything after the first "=", so it may itself contain "=".
    return index < 0 ? QString() : items[index].mid(items[index].indexOf(QLatin1Char('=')) + 1);
}

QString RV_SetItemProperty(const QString& tag, const QString& name, const QString& value) {
    QStringList items = ParseCommaText(tag);
    const int index = IndexOfName(items, name);
    const QString pair = name + QLatin1Char('=') + value;
    if (value.isEmpty()) {
        if (index < 0) return tag;
        items.removeAt(index);
    } else if (index < 0) {
        items << pair;
    } else {
        // An equal value returns the original tag untouched.
        if (RV_GetItemProperty(tag, name) == value) return tag;
        items[index] = pair;
    }
    // Removing the only pair joins an empty list, which gives "".
    return ToCommaText(items);
}

QString RV_CreatePropertyStr(const QString& name, const QString& value, const QString& existing) {
    // An empty value leaves `existing` as it is instead of removing the pair.
    return value.isEmpty() ? existing : RV_SetItemProperty(existing, name, value);
}

} // namespace kvelo::richedit
