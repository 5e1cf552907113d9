#include "ui/GridLayouts.h"

#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/Dataset.h"
#include "db/DatasetModel.h"
#include "db/DbError.h"
#include "db/Transaction.h"

#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QSqlQuery>
#include <QTableView>
#include <algorithm>
#include <stdexcept>
#include <vector>

namespace ui {

namespace {

db::DatasetModel& gridModel(QTableView* grid) {
    auto* model = qobject_cast<db::DatasetModel*>(grid->model());
    if (!model || !model->dataset())
        throw std::logic_error("grid layouts need a grid showing a DatasetModel");
    return *model;
}

QString fieldOfColumn(const db::DatasetModel& model, int column) {
    const int field = model.fieldOfColumn(column);
    return field < 0 ? QString() : model.dataset()->fieldName(field).toLower();
}

const QString kLeft = QStringLiteral("居左");
const QString kCentre = QStringLiteral("居中");
const QString kRight = QStringLiteral("居右");

QString alignmentWord(Qt::Alignment alignment) {
    if (alignment & Qt::AlignHCenter)
        return kCentre;
    if (alignment & Qt::AlignRight)
        return kRight;
    return kLeft;
}

Qt::Alignment alignmentOf(const QString& word) {
    if (word == kCentre)
        return Qt::AlignHCenter;
    if (word == kRight)
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

// The columns of wq_prn_dict bound by name; a longer title would not fit its column.
QVariantMap columnParams(const QString& name, int position, const db::DatasetModel& model,
                         const QHeaderView& header, int column) {
    return {{QStringLiteral("name"), name},
            {QStringLiteral("seq_no"), position},
            {QStringLiteral("item_name"), model.headerData(column, Qt::Horizontal).toString().left(30)},
            {QStringLiteral("field_name"), fieldOfColumn(model, column)},
            {QStringLiteral("item_len"), header.sectionSize(column)},
            {QStringLiteral("item_type"),
             header.isSectionHidden(column) ? QStringLiteral("0") : QStringLiteral("1")},
            {QStringLiteral("item_align"), alignmentWord(model.alignment(column))}};
}

const QString kUpdate = QStringLiteral("update wq_prn_dict set seq_no=:seq_no,item_len=:item_len,"
                                       "item_name=:item_name,item_type=:item_type,item_align=:item_align "
                                       "where name=:name and field_name=:field_name");
const QString kInsert = QStringLiteral("insert into wq_prn_dict (name,seq_no,item_name,field_name,item_len,"
                                       "item_type,item_align) values(:name,:seq_no,:item_name,:field_name,"
                                       ":item_len,:item_type,:item_align)");

// Sky blue of the classic palette, the grids' background unless the operator chose white.
const QColor kSkyBlue(0xA6, 0xCA, 0xF0);

void applyPersonalSettings(QTableView* grid) {
    const core::RunState& g = core::G();
    if (g.PERSON_FONTSIZE > 0) {
        QFont font = grid->font();
        font.setPointSize(g.PERSON_FONTSIZE);
        grid->setFont(font);
        QFont titleFont = grid->horizontalHeader()->font();
        titleFont.setPointSize(g.PERSON_FONTSIZE);
        grid->horizontalHeader()->setFont(titleFont);
    }
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Base, g.PERSON_BGCOLOR != 0 ? QColor(Qt::white) : kSkyBlue);
    grid->setPalette(palette);
}

struct LayoutRow {
    int seqNo;
    QString itemName;
    QString fieldName;
    int itemLen;
    QString itemAlign;
};

std::vector<LayoutRow> readLayout(const QString& name) {
    db::Query q = core::MainDb().exec(
        QStringLiteral("select seq_no,item_name,field_name,item_len,item_align from wq_prn_dict "
                       "where name=:name order by seq_no"),
        {{QStringLiteral("name"), name}});
    std::vector<LayoutRow> rows;
    while (q.next())
        rows.push_back({q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
                        q.value(3).toInt(), q.value(4).toString().trimmed()});
    return rows;
}

void selectFirstColumn(QTableView* grid, const db::DatasetModel& model) {
    const QHeaderView* header = grid->horizontalHeader();
    int column = -1;
    for (int visual = 0; visual < header->count() && column < 0; ++visual)
        if (!header->isSectionHidden(header->logicalIndex(visual)))
            column = header->logicalIndex(visual);
    const int row = model.dataset()->currentRow();
    if (column < 0 || row < 0 || row >= model.rowCount() || !grid->selectionModel())
        return;
    grid->selectionModel()->setCurrentIndex(model.index(row, column), QItemSelectionModel::NoUpdate);
}

} // namespace

void SaveGridColumns(QTableView* Grid, const QString& LayoutName) {
    const db::DatasetModel& model = gridModel(Grid);
    const QHeaderView& header = *Grid->horizontalHeader();
    const QString name = LayoutName + core::G().Gs_OperatorId;
    db::Connection& connection = core::MainDb();

    db::Transaction transaction(connection);
    const bool stored =
        connection
            .scalar(QStringLiteral("select count(*) rec_num from wq_prn_dict where name=:name"),
                    {{QStringLiteral("name"), name}})
            .toInt() > 0;
    for (int position = 0; position < header.count(); ++position) {
        const int column = header.logicalIndex(position);
        const QVariantMap params = columnParams(name, position, model, header, column);
        if (!stored || connection.execSql(kUpdate, params) == 0)
            connection.execSql(kInsert, params);
    }
    transaction.commit();
}

void LoadGridColumns(QTableView* Grid, const QString& LayoutName) {
    applyPersonalSettings(Grid);
    db::DatasetModel& model = gridModel(Grid);
    QHeaderView* header = Grid->horizontalHeader();
    const std::vector<LayoutRow> rows = readLayout(LayoutName + core::G().Gs_OperatorId);
    const int count = header->count();
    for (int i = 0; i < int(rows.size()) && i < count; ++i) {
        const LayoutRow& row = rows[size_t(i)];
        // Positions before i are settled by the earlier rows.
        for (int visual = i; visual < count; ++visual) {
            const int column = header->logicalIndex(visual);
            if (fieldOfColumn(model, column) != row.fieldName.toLower())
                continue;
            if (row.itemLen < 1)
                header->hideSection(column);
            else
                header->resizeSection(column, row.itemLen);
            model.setAlignment(row.fieldName, alignmentOf(row.itemAlign));
            if (!row.itemName.isEmpty())
                model.setCaption(row.fieldName, row.itemName);
            header->moveSection(visual, std::clamp(row.seqNo, 0, count - 1));
            break;
        }
    }
    selectFirstColumn(Grid, model);
}

void GridStopAtLast(db::Dataset& Query, int& Key) {
    if (Key != Qt::Key_Down)
        return;
    Query.next();
    if (Query.eof())
        Key = 0;
    else
        Query.prior();
}

void GridStopAtLastEx(db::Dataset& Query, bool& Flag, int& Key) {
    Flag = false;
    try {
        GridStopAtLast(Query, Key);
    } catch (...) {
        Flag = true;
        throw;
    }
    Flag = true;
}

QString FloatDisplayText(const QVariant& value) {
    if (value.isNull())
        return {};
    static const QLocale grouped(QLocale::English, QLocale::UnitedStates);
    return grouped.toString(value.toDouble(), 'f', 2);
}

void SetFloatDisplayFormat(db::Dataset& Dataset) {
    if (!Dataset.isOpen())
        return;
    for (int field = 0; field < Dataset.fieldCount(); ++field) {
        const int type = Dataset.fieldType(field).id();
        if (type == QMetaType::Double || type == QMetaType::Float)
            Dataset.setDisplayFormatter(Dataset.fieldName(field), FloatDisplayText);
    }
}

void ResetIme(QWidget*) {}

void OpenDefaultIme(QComboBox*) {}

} // namespace ui
