#include "ui/ContentFit.h"

#include "db/Dataset.h"
#include "db/DatasetModel.h"
#include "db/ResultList.h"
#include "ui/GridLayouts.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSet>
#include <QSqlField>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace ui {

namespace {

const char* const kFitted = "contentFitted";
const char* const kFitterName = "columnFitter";

// The dataset field a column shows, lower case, its type, and how its values show; empty, 0 and
// none for other models.
struct ColumnField {
    QString name;
    int typeId = 0;
    std::function<QString(const QVariant&)> format;
};

ColumnField columnField(const QAbstractItemModel* model, int column) {
    if (const auto* rows = qobject_cast<const db::DatasetModel*>(model)) {
        const int field = rows->fieldOfColumn(column);
        const db::Dataset* data = rows->dataset();
        if (field < 0 || !data || field >= data->fieldCount())
            return {};
        return {data->fieldName(field).toLower(), data->fieldType(field).id(),
                [data, field](const QVariant& v) { return data->formatValue(field, v); }};
    }
    if (const auto* list = qobject_cast<const db::ResultList*>(model)) {
        if (column >= list->fieldCount())
            return {};
        const QSqlField f = list->shape().field(column);
        return {f.name().toLower(), f.metaType().id(),
                [list, column](const QVariant& v) { return list->formatValue(column, v); }};
    }
    return {};
}

// The typical text of a column: a date shows as its column formats the last second of a year.
QString typicalText(const ColumnField& field, const QString& caption) {
    const QDateTime late(QDate(2026, 12, 31), QTime(23, 59, 59));
    if (field.format && field.typeId == QMetaType::QDateTime)
        return field.format(late);
    if (field.format && field.typeId == QMetaType::QDate)
        return field.format(late.date());
    return TypicalText(field.name, caption, field.typeId);
}

// The grid's half of the fitting: watches its model, its size and the clerk's hand on the title
// row, and fits after each change once the events of the change are through.
class ColumnFitter : public QObject {
public:
    explicit ColumnFitter(QTableView* grid)
        : QObject(grid), grid_(grid), titleRow_(grid->horizontalHeader()->viewport()) {
        setObjectName(QString::fromLatin1(kFitterName));
        QHeaderView* header = grid->horizontalHeader();
        connect(header, &QHeaderView::sectionCountChanged, this, [this] {
            byHand_.clear();
            toRows_.clear();
            watchModel();
            schedule();
        });
        connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int) {
            if (clerkSizing_)
                byHand_.insert(logical);
        });
        header->viewport()->installEventFilter(this);
        grid->viewport()->installEventFilter(this);
        watchModel();
        schedule();
    }

    void fitNow() {
        pending_ = false;
        watchModel();
        fit();
    }

protected:
    // The grid's viewports still send events while the grid is being destroyed (their hiding and
    // deletion come after its table view part is gone), so the filter tells them apart by the
    // pointer taken at the start and never calls the grid here.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == titleRow_) {
            // A drag on the title row sizes a column by hand: that width is the clerk's.
            if (event->type() == QEvent::MouseButtonPress)
                clerkSizing_ = true;
            else if (event->type() == QEvent::MouseButtonRelease)
                clerkSizing_ = false;
        } else if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            schedule();
        }
        return false;
    }

private:
    void watchModel() {
        QAbstractItemModel* model = grid_->model();
        if (model == model_)
            return;
        if (model_)
            disconnect(model_, nullptr, this, nullptr);
        model_ = model;
        if (!model)
            return;
        const auto later = [this] { schedule(); };
        connect(model, &QAbstractItemModel::modelReset, this, later);
        connect(model, &QAbstractItemModel::layoutChanged, this, later);
        connect(model, &QAbstractItemModel::rowsInserted, this, later);
        connect(model, &QAbstractItemModel::dataChanged, this, later);
        connect(model, &QAbstractItemModel::headerDataChanged, this, later);
    }

    void schedule() {
        if (pending_)
            return;
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            if (pending_)
                fitNow();
        });
    }

    void fit() {
        const QAbstractItemModel* model = grid_->model();
        if (!model || !grid_->isVisible())
            return;
        QHeaderView* header = grid_->horizontalHeader();
        const QStringList stored = grid_->property(kStoredLayoutFields).toStringList();
        struct Short {
            int column;
            int wanted; // what its rows need beyond the typical text, from the room to spare
        };
        std::vector<Short> shorts;
        const QFontMetrics metrics(grid_->font());
        const int padding =
            2 * (grid_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid_) + 1) + 8;
        const int count = header->count();
        const int last = count > 0 ? header->logicalIndex(count - 1) : -1;
        for (int visual = 0; visual < count; ++visual) {
            const int column = header->logicalIndex(visual);
            // A column sized to its rows by the header alone would shrink to its title while the
            // grid is empty; it is sized here instead, to its rows and its typical text.
            if (header->sectionResizeMode(column) == QHeaderView::ResizeToContents) {
                header->setSectionResizeMode(column, QHeaderView::Interactive);
                toRows_.insert(column);
            }
            if (header->isSectionHidden(column) || byHand_.contains(column) ||
                header->sectionResizeMode(column) != QHeaderView::Interactive ||
                (column == last && header->stretchLastSection()))
                continue;
            const ColumnField field = columnField(model, column);
            if (!field.name.isEmpty() && stored.contains(field.name))
                continue;
            const QString typical = typicalText(field, model->headerData(column, Qt::Horizontal).toString());
            const QAbstractItemView* view = grid_;
            const int rows = std::min(kWidestFittedColumn, view->sizeHintForColumn(column));
            const int least =
                std::min(kWidestFittedColumn,
                         std::max({header->sectionSizeHint(column),
                                   typical.isEmpty() ? 0 : metrics.horizontalAdvance(typical) + padding,
                                   toRows_.contains(column) ? rows : 0}));
            if (header->sectionSize(column) < least)
                header->resizeSection(column, least);
            if (rows > header->sectionSize(column))
                shorts.push_back({column, rows - header->sectionSize(column)});
        }
        widenWindow();
        // What the rows need beyond that comes from the grid's spare room, left to right.
        int room = grid_->viewport()->width() - header->length();
        for (const Short& s : shorts) {
            if (room <= 0)
                break;
            const int grow = std::min(room, s.wanted);
            header->resizeSection(s.column, header->sectionSize(s.column) + grow);
            room -= grow;
        }
    }

    // Columns a search brought that the child window is too narrow for: the window widens
    // within the work area, unless the clerk has sized it since it opened.
    void widenWindow() {
        // Only the grid's own child window: a list opened over a window (the pick list over the
        // till) is a window of its own, and its columns must not widen the one below.
        QMdiSubWindow* sub = nullptr;
        for (QWidget* p = grid_->parentWidget(); p && !sub; p = p->isWindow() ? nullptr : p->parentWidget())
            sub = qobject_cast<QMdiSubWindow*>(p);
        if (!sub || !sub->mdiArea() || sub->isMaximized() ||
            sub->property(kOpenedSize).toSize() != sub->size())
            return;
        const QSize area = sub->mdiArea()->viewport()->size();
        const int before = sub->width();
        // The grid gets only its share of what the window grows by when the window's layout
        // shares it out: grow again until the columns fit or the work area is used up.
        for (int round = 0; round < 8; ++round) {
            const int lack = grid_->horizontalHeader()->length() - grid_->viewport()->width();
            const int width = std::min(area.width(), sub->width() + lack);
            if (lack <= 0 || width <= sub->width())
                break;
            sub->resize(width, sub->height());
        }
        if (sub->width() == before)
            return;
        sub->move(std::max(0, std::min(sub->x(), area.width() - sub->width())), sub->y());
        sub->setProperty(kOpenedSize, sub->size());
    }

    QTableView* grid_;
    const QObject* titleRow_; // the title row's viewport, whose presses are the clerk's sizing
    QPointer<QAbstractItemModel> model_;
    QSet<int> byHand_;
    QSet<int> toRows_; // columns the window had sized to their rows
    bool clerkSizing_ = false;
    bool pending_ = false;
};

// A day table of a calendar is a table view, not a data grid.
bool isDataGrid(const QTableView* grid) {
    for (const QObject* p = grid->parent(); p; p = p->parent())
        if (qobject_cast<const QCalendarWidget*>(p))
            return false;
    return true;
}

} // namespace

QString TypicalText(const QString& field, const QString& caption, int typeId) {
    const QString f = field.toLower();
    if (caption.contains(u"出版社") || f == u"publish" || f == u"publisher")
        return QStringLiteral("外语教学与研究出版社");
    if (caption.contains(QStringLiteral("ISBN"), Qt::CaseInsensitive) || f == u"isbn")
        return QStringLiteral("9787020002207");
    if (caption == u"名称" || caption == u"书名" || f == u"book_name")
        return QStringLiteral("十万个为什么（少年版）");
    static const QStringList amounts{
        QStringLiteral("码洋"), QStringLiteral("实洋"), QStringLiteral("金额"), QStringLiteral("定价"),
        QStringLiteral("单价"), QStringLiteral("售价"), QStringLiteral("进价"), QStringLiteral("成本"),
        QStringLiteral("余额"), QStringLiteral("租金"), QStringLiteral("押金"), QStringLiteral("货款"),
        QStringLiteral("应收"), QStringLiteral("应付"), QStringLiteral("实收"), QStringLiteral("实付")};
    if (std::any_of(amounts.begin(), amounts.end(), [&](const QString& a) { return caption.contains(a); }))
        return QStringLiteral("99,999.99");
    if (typeId == QMetaType::QDateTime)
        return QStringLiteral("2026-12-31 23:59:59");
    if (typeId == QMetaType::QDate)
        return QStringLiteral("2026-12-31");
    return {};
}

void FitColumnsToContent(QTableView* grid) {
    if (!grid || grid->property(kFitted).toBool() || !isDataGrid(grid))
        return;
    grid->setProperty(kFitted, true);
    new ColumnFitter(grid);
}

void FitWindowColumnsNow(QWidget* window) {
    for (QTableView* grid : window->findChildren<QTableView*>()) {
        if (!grid->isVisible())
            continue;
        FitColumnsToContent(grid);
        if (QObject* fitter =
                grid->findChild<QObject*>(QString::fromLatin1(kFitterName), Qt::FindDirectChildrenOnly))
            static_cast<ColumnFitter*>(fitter)->fitNow();
    }
}

void FitBoxToTypical(QWidget* field, const QString& caption) {
    const QString typical = TypicalText(QString(), QString(caption).remove(u'&'));
    if (typical.isEmpty())
        return;
    const int text = field->fontMetrics().horizontalAdvance(typical);
    int width = 0;
    if (auto* combo = qobject_cast<QComboBox*>(field)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        width = combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(text, 0), combo).width();
    } else if (auto* box = qobject_cast<QLineEdit*>(field)) {
        QStyleOptionFrame option;
        option.initFrom(box);
        option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
        // The box's own margin of two pixels on either side of its text.
        width = box->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text + 4, 0), box).width();
    }
    if (width > field->minimumWidth())
        field->setMinimumWidth(width);
}

void ShowTextFromStart(QLineEdit* box) {
    if (!box || box->property(kFitted).toBool())
        return;
    // A grid's cell editor selects its text for the key that opened it to replace.
    for (QWidget* p = box->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<QAbstractItemView*>(p))
            return;
    box->setProperty(kFitted, true);
    const auto fromStart = [box] {
        // Typing marks the box modified; a text set by the program clears the mark.
        if (!box->hasFocus() && !box->isModified() && !box->hasSelectedText())
            box->setCursorPosition(0);
    };
    QObject::connect(box, &QLineEdit::textChanged, box, fromStart);
    fromStart();
}

void FitContentOnShow(QObject* receiver, const QEvent* event) {
    if (event->type() != QEvent::Show)
        return;
    if (auto* grid = qobject_cast<QTableView*>(receiver))
        FitColumnsToContent(grid);
    else if (auto* box = qobject_cast<QLineEdit*>(receiver))
        ShowTextFromStart(box);
}

} // namespace ui
