/*
 * Keeps a copy of a dataset's rows as two parallel vectors, one of typed values and one of display
 * texts, both addressed by row and by position in the field list. Both factories end in the same
 * copy loop, and changes to rows or fields are made to the two vectors together so that one index
 * fits both. Lookups by name go through fieldIndex, whose -1 for a missing field the index
 * versions turn into an empty result.
 */
#include "printing/PrintTable.h"

#include "db/Connection.h"
#include "db/Dataset.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace printing {

PrintTable PrintTable::fromDataset(const db::Dataset& dataset) {
    PrintTable t;
    if (!dataset.isOpen())
        return t;
    // A closed dataset returned above, so its table has neither fields nor rows.
    t.fields_ = dataset.fieldNames();
    for (int r = 0; r < dataset.recordCount(); ++r) {
        QVariantList values;
        QStringList texts;
        for (int f = 0; f < dataset.fieldCount(); ++f) {
            values << dataset.valueAt(r, f);
            texts << dataset.displayText(r, f);
        }
        t.values_.push_back(values);
        t.texts_.push_back(texts);
    }
    return t;
}

PrintTable PrintTable::fromQuery(db::Connection& connection, const QString& sql, const QVariantMap& params) {
    db::Dataset ds(connection.name());
    ds.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        ds.setParam(it.key(), it.value());
    ds.open();
    return fromDataset(ds);
}

int PrintTable::fieldIndex(const QString& name) const {
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant PrintTable::value(int row, const QString& field) const {
    return value(row, fieldIndex(field));
}

QVariant PrintTable::value(int row, int field) const {
    if (field < 0 || row < 0 || row >= rowCount() || field >= values_[size_t(row)].size())
        return {};
    return values_[size_t(row)].at(field);
}

QString PrintTable::text(int row, const QString& field) const {
    return text(row, fieldIndex(field));
}

QString PrintTable::text(int row, int field) const {
    if (field < 0 || row < 0 || row >= rowCount() || field >= texts_[size_t(row)].size())
        return {};
    return texts_[size_t(row)].at(field);
}

void PrintTable::setText(int row, const QString& field, const QString& text) {
    const int f = fieldIndex(field);
    if (f >= 0 && row >= 0 && row < rowCount())
        texts_[size_t(row)][f] = text;
}

// Rows already present get a null value and an empty text, which keeps them as long as the field
// list.
void PrintTable::addField(const QString& name) {
    fields_ << name;
    for (auto& v : values_)
        v << QVariant();
    for (auto& t : texts_)
        t << QString();
}

void PrintTable::appendRow(const QVariantList& values, const QStringList& texts) {
    QVariantList v = values;
    QStringList t = texts;
    while (v.size() < fields_.size())
        v << QVariant();
    // v was padded first, so v.at(t.size()) is in range. With three fields, values {5} and no
    // texts, the texts become "5", "" and "".
    while (t.size() < fields_.size())
        t << (v.at(t.size()).isNull() ? QString() : v.at(t.size()).toString());
    values_.push_back(v);
    texts_.push_back(t);
}

void PrintTable::removeRow(int row) {
    if (row < 0 || row >= rowCount())
        return;
    values_.erase(values_.begin() + row);
    texts_.erase(texts_.begin() + row);
}

void PrintTable::clearRows() {
    values_.clear();
    texts_.clear();
}

} // namespace printing
