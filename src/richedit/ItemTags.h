// Item tags: comma text of name=value pairs, as a string list writes it (a
// pair holding a blank, a comma or a quote is enclosed in double quotes,
// inner quotes doubled). Names compare ignoring case.
#pragma once

#include <QString>

namespace kvelo::richedit {

// The value of `name` in the tag; "" when there is no such pair.
QString RV_GetItemProperty(const QString& tag, const QString& name);
// The tag with name=value set; value "" removes the pair; "" when no pair is left.
QString RV_SetItemProperty(const QString& tag, const QString& name, const QString& value);
// The existing comma text with name=value set (value not empty) or unchanged.
QString RV_CreatePropertyStr(const QString& name, const QString& value, const QString& existing);

} // namespace kvelo::richedit
