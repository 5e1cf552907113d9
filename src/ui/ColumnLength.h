#pragma once

#include <QString>

class QLineEdit;

namespace ui {

// The most characters a text column holds, read from the database catalog of the main
// connection (once per column and connection); 0 when the column or the connection is unknown.
int ColumnLength(const QString& table, const QString& column);

// An entry field takes its maximum length from the column it is saved into, so the operator
// cannot type more than the save would take; fallback applies when the length is unknown.
void SetMaxLengthFromColumn(QLineEdit* edit, const QString& table, const QString& column, int fallback);

} // namespace ui
