#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace db {
class Dataset;
class Connection;
} // namespace db

namespace printing {

// The rows a printout shows, copied from the caller's dataset (or read by the print window
// itself) when a page is built. Printing changes texts (wrapping) only here, so nothing printed
// ever reaches the caller's cached rows or the database.
class PrintTable {
public:
    static PrintTable fromDataset(const db::Dataset& dataset);
    static PrintTable fromQuery(db::Connection& connection, const QString& sql, const QVariantMap& params);

    const QStringList& fields() const { return fields_; }
    int fieldIndex(const QString& name) const; // case-insensitive, -1 when missing
    int rowCount() const { return int(values_.size()); }
    QVariant value(int row, const QString& field) const;
    QVariant value(int row, int field) const; // by the field's index: no name to look up per cell
    // The text a data field prints: the dataset's display text as copied.
    QString text(int row, const QString& field) const;
    QString text(int row, int field) const;
    void setText(int row, const QString& field, const QString& text);

    void addField(const QString& name);
    void appendRow(const QVariantList& values, const QStringList& texts);
    void removeRow(int row); // a row outside the table is ignored
    void clearRows();

private:
    QStringList fields_;
    std::vector<QVariantList> values_;
    std::vector<QStringList> texts_;
};

} // namespace printing
