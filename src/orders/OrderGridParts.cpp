#include "orders/OrderGridParts.h"

#include "db/Dataset.h"
#include "db/DatasetModel.h"

#include <QHash>
#include <QLocale>
#include <QTableView>

namespace orders {

QString DecimalText(const QVariant& v, int minDecimals, int maxDecimals) {
    if (v.isNull())
        return {};
    QString s = QLocale::c().toString(v.toDouble(), 'f', maxDecimals);
    while (s.contains(u'.') && s.size() - s.indexOf(u'.') - 1 > minDecimals && s.endsWith(u'0'))
        s.chop(1);
    return s;
}

db::Dataset::DisplayFormatter DecimalFormatter(int minDecimals, int maxDecimals) {
    return [minDecimals, maxDecimals](const QVariant& v) { return DecimalText(v, minDecimals, maxDecimals); };
}

void SetOrderColumnWidths(QTableView* grid, const db::DatasetModel* model) {
    static const QHash<QString, int> widths{
        {QStringLiteral("BOOK_NAME"), 170},  {QStringLiteral("NAME"), 120},
        {QStringLiteral("CLASS_NAME"), 120}, {QStringLiteral("PUBLISH"), 110},
        {QStringLiteral("ISBN"), 120},       {QStringLiteral("SEQ_NO"), 45},
        {QStringLiteral("PRICE"), 65},       {QStringLiteral("BOOK_NUM"), 55},
        {QStringLiteral("DISCOUNT"), 60},    {QStringLiteral("MONEY_M"), 75},
        {QStringLiteral("MONEY_S"), 75},     {QStringLiteral("STS"), 60},
        {QStringLiteral("STS_TIME"), 125},   {QStringLiteral("ORDER_NO"), 120},
        {QStringLiteral("AUTHOR"), 80},      {QStringLiteral("PACK"), 60},
        {QStringLiteral("BOOK_ID"), 70}};
    for (int column = 0; column < model->columnCount(); ++column) {
        const int field = model->fieldOfColumn(column);
        const QString name = field >= 0 ? model->dataset()->fieldName(field).toUpper() : QString();
        if (widths.contains(name))
            grid->setColumnWidth(column, widths.value(name));
    }
}

} // namespace orders
