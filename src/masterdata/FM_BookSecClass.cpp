/*
 * Maintains the second-level book classes that belong to each own class. The left grid lists the
 * own classes; moving through it reopens the right grid on the dictionary whose name is built from
 * the current class's key_id. The buttons work on the right grid: adding and changing go through
 * TAddDictForm, deleting through Dictionaries, and the right list is then read again.
 * SecondClassDict is the link between the two sides, and its empty result tells the button
 * handlers that no own class is selected.
 */
#include "masterdata/FM_BookSecClass.h"

#include "core/WQdata.h"
#include "db/DatasetModel.h"
#include "masterdata/AddDictForm.h"
#include "masterdata/Dictionaries.h"
#include "ui/GuardedConnect.h"
#include "ui/Prompts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace masterdata {

namespace {

// Builds a read-only grid over a dataset. The model is a child of the grid and goes with it, while
// the dataset stays the caller's.
QTableView* DictGrid(QWidget* parent, db::Dataset* data, const QString& name) {
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    auto* model = new db::DatasetModel(data, grid);
    model->setReadOnly(true);
    // The query behind the second grid selects every column of wq_dict, so the two to show are
    // named here.
    model->setVisibleFields({QStringLiteral("key_id"), QStringLiteral("key_word")});
    model->setCaption(QStringLiteral("key_id"), QStringLiteral("编号"));
    model->setCaption(QStringLiteral("key_word"), QStringLiteral("名称"));
    model->bindView(grid);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

} // namespace

TFM_BookSecClass::TFM_BookSecClass(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FM_BookSecClass"));
    setWindowTitle(QStringLiteral("书目二级分类"));
    // Closing deletes the form, so it has to be created with new and not on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    TQ_SelfClass.setSql(
        QStringLiteral("select key_id,key_word from wq_dict where name='WQ_BOOKSELF' order by key_id"));
    TQ_BookClass.setSql(QStringLiteral("select * from wq_dict where name=:name order by key_id"));

    DBGrid1 = DictGrid(this, &TQ_SelfClass, QStringLiteral("DBGrid1"));
    DBGrid2 = DictGrid(this, &TQ_BookClass, QStringLiteral("DBGrid2"));
    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("自定类别:"), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("二级分类:"), this), 0, 1);
    lists->addWidget(DBGrid1, 1, 0);
    lists->addWidget(DBGrid2, 1, 1);

    auto* bar = new QHBoxLayout;
    // Takes the member pointer by reference, so each call fills the button field as well as
    // placing the button on the bar.
    auto button = [&](QPushButton*& b, const QString& caption, const QString& name) {
        b = new QPushButton(caption, this);
        b->setObjectName(name);
        bar->addWidget(b);
    };
    bar->addStretch();
    button(Btn_Add, QStringLiteral("&A增加"), QStringLiteral("Btn_Add"));
    button(Button1, QStringLiteral("&U修改"), QStringLiteral("Button1"));
    button(Btn_Del, QStringLiteral("&D删除"), QStringLiteral("Btn_Del"));
    button(Btn_Quit, QStringLiteral("&O退出"), QStringLiteral("Btn_Quit"));
    auto* root = new QVBoxLayout(this);
    root->addLayout(lists, 1);
    root->addLayout(bar);

    ui::connectGuarded(Btn_Add, &QPushButton::clicked, this, &TFM_BookSecClass::Btn_AddClick);
    ui::connectGuarded(Button1, &QPushButton::clicked, this, &TFM_BookSecClass::Button1Click);
    ui::connectGuarded(Btn_Del, &QPushButton::clicked, this, &TFM_BookSecClass::Btn_DelClick);
    ui::connectGuarded(Btn_Quit, &QPushButton::clicked, this, &QWidget::close);
    // A double click on a second-level class does the same as the change button.
    ui::connectGuarded(DBGrid2, &QTableView::doubleClicked, this, &TFM_BookSecClass::Button1Click);
    // With the filter on both grids, eventFilter sees their key presses before the grids handle
    // them.
    for (QWidget* w : {static_cast<QWidget*>(DBGrid1), static_cast<QWidget*>(DBGrid2)})
        w->installEventFilter(this);

    // Set before the dataset is opened, so that later moves in the left grid refresh the right
    // one. The direct call after opening loads the right list whether or not opening itself
    // reports a scroll.
    TQ_SelfClass.AfterScroll = [this](db::Dataset&) { OpenBookClass(); };
    TQ_SelfClass.open();
    OpenBookClass();
}

// An own class with key_id 3 gives JX_BOOKCLASS3. The name follows the number, not the word, so
// renaming an own class leaves its second-level list attached.
QString TFM_BookSecClass::SecondClassDict() const {
    if (!TQ_SelfClass.isOpen() || TQ_SelfClass.isEmpty())
        return {};
    return QStringLiteral("JX_BOOKCLASS") + QString::number(TQ_SelfClass.asInteger(QStringLiteral("key_id")));
}

void TFM_BookSecClass::OpenBookClass() {
    // The name parameter is applied when the query opens, so the dataset is closed, given the new
    // name and opened again.
    TQ_BookClass.close();
    TQ_BookClass.setParam(QStringLiteral("name"), SecondClassDict());
    TQ_BookClass.open();
}

void TFM_BookSecClass::Btn_AddClick() {
    const QString dict = SecondClassDict();
    if (dict.isEmpty())
        return;
    TAddDictForm AddDictForm(dict, this);
    AddDictForm.SetCaption(windowTitle());
    AddDictForm.exec();
    // Runs whatever the dialog returned, so a cancelled dialog costs one extra read and changes
    // nothing in the list.
    OpenBookClass();
}

void TFM_BookSecClass::Button1Click() {
    const QString dict = SecondClassDict();
    if (dict.isEmpty() || !TQ_BookClass.isOpen() || TQ_BookClass.isEmpty())
        return; // no second-level class to change
    TAddDictForm AddDictForm(dict, this);
    AddDictForm.SetCaption(windowTitle());
    // Number and word are copied from the current row and given to the dialog twice: as the texts
    // to edit and as the old values that identify what is being changed.
    const QString keyId = QString::number(TQ_BookClass.asInteger(QStringLiteral("key_id")));
    const QString word = TQ_BookClass.asString(QStringLiteral("key_word")).trimmed();
    AddDictForm.Et_KeyID->setText(keyId);
    AddDictForm.Is_KeyID_Old = keyId;
    AddDictForm.Et_KeyWord->setText(word);
    AddDictForm.Is_KeyWord_Old = word;
    AddDictForm.exec();
    OpenBookClass();
}

void TFM_BookSecClass::Btn_DelClick() {
    const QString dict = SecondClassDict();
    if (dict.isEmpty() || !TQ_BookClass.isOpen() || TQ_BookClass.isEmpty())
        return; // no second-level class to delete
    // Taken before the question is asked, so the entry deleted later is the one that was current
    // at the click.
    const int keyId = TQ_BookClass.asInteger(QStringLiteral("key_id"));
    const QString word = TQ_BookClass.asString(QStringLiteral("key_word")).trimmed();
    // Counts by both words, because the same second-level word can exist under several own classes
    // and books of the others must not be counted here.
    const int books =
        core::MainDb()
            .scalar(
                QStringLiteral("select count(*) from wq_bookinfo where self_class=:self_class and "
                               "book_class=:book_class"),
                {{QStringLiteral("self_class"), TQ_SelfClass.asString(QStringLiteral("key_word")).trimmed()},
                 {QStringLiteral("book_class"), word}})
            .toInt();
    // The count is a warning and does not block: with 3 books the question names the 3 and says
    // that their second-level class stays as it is.
    const QString question =
        books > 0 ? QStringLiteral("此分类有%1种书目在使用(删除后书目的二级分类不变)，真的想删除此分类吗?")
                        .arg(books)
                  : QStringLiteral("真的想删除此分类吗?");
    if (!ui::AskYesNo(question, QStringLiteral("提示")))
        return;
    // A second-level kind has no parameter lists, so this removes just the wq_dict row.
    Dictionaries(core::MainDb()).DeleteEntry(dict, keyId, word);
    OpenBookClass();
}

bool TFM_BookSecClass::eventFilter(QObject* watched, QEvent* event) {
    // Escape closes the form from either grid. Returning true afterwards is fine although closing
    // deletes the form, since Qt defers that deletion to the event loop.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    // Return and the keypad's Enter are separate keys in Qt, so both are tested. They move the
    // focus from the own classes to the second-level list; in DBGrid2 they pass through to the
    // grid.
    if (event->type() == QEvent::KeyPress && watched == DBGrid1 &&
        (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
         static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter)) {
        DBGrid2->setFocus();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace masterdata
