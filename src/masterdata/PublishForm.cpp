/*
 * Shows one wq_publish record at a time and adds, changes or deletes it through the dataset
 * TQ_PublishFind, which the search window fills and lists. Dataset signals copy the current record
 * into the boxes while browsing; during an entry editing_ blocks that, so the typed text survives.
 * Saving goes the other way: the boxes are checked, written to the record, posted, and then
 * applied to the database in a transaction. adding_ separates a new record from a changed one,
 * which matters for the duplicate check and for closing.
 */
#include "masterdata/PublishForm.h"

#include "core/Dialect.h"
#include "core/WQdata.h"
#include "db/DbError.h"
#include "masterdata/PublishFindForm.h"
#include "ui/FormWidgets.h"
#include "ui/GuardedConnect.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace masterdata {

TPublishForm::TPublishForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PublishForm"));
    setWindowTitle(QStringLiteral("出版社"));
    setAttribute(Qt::WA_DeleteOnClose);
    // This select without conditions serves an Add made before any search. A search replaces it
    // with its own.
    TQ_PublishFind.setSql(QStringLiteral("select * from wq_publish"));
    TQ_PublishFind.setUpdateTable(QStringLiteral("wq_publish"), {QStringLiteral("pub_no")});

    auto* bar = new QHBoxLayout;
    bar->addWidget(ui::NewButton(this, AddBtn, "AddBtn", QStringLiteral("&A增加"), false));
    bar->addWidget(ui::NewButton(this, ModifyBtn, "ModifyBtn", QStringLiteral("&U修改"), false));
    bar->addWidget(ui::NewButton(this, DeleteBtn, "DeleteBtn", QStringLiteral("&D删除"), false));
    bar->addWidget(ui::NewButton(this, SaveBtn, "SaveBtn", QStringLiteral("&S保存"), false));
    bar->addWidget(ui::NewButton(this, CancelBtn, "CancelBtn", QStringLiteral("&C取消"), false));
    bar->addWidget(ui::NewButton(this, SearchBtn, "SearchBtn", QStringLiteral("&F查找"), false));
    bar->addWidget(ui::NewButton(this, ExitBtn, "ExitBtn", QStringLiteral("&X退出"), false));
    bar->addStretch();

    // The blue and white rules under the tool bar.
    auto rule = [this](const QString& color) {
        auto* line = new QFrame(this);
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background:%1").arg(color));
        return line;
    };

    auto edit = [this](QLineEdit*& e, const QString& name, int length) {
        e = new QLineEdit(this);
        e->setObjectName(name);
        e->setMaxLength(length);
    };
    edit(CT_Pub_No, QStringLiteral("CT_Pub_No"), 10);
    edit(CT_NAME, QStringLiteral("CT_NAME"), 20);
    edit(CT_Full_name, QStringLiteral("CT_Full_name"), 100);
    CT_Pub_Class = new QComboBox(this);
    CT_Pub_Class->setObjectName(QStringLiteral("CT_Pub_Class"));
    CT_Pub_Class->setEditable(true);
    CT_Pub_Class->setInsertPolicy(QComboBox::NoInsert);
    // The inner line edit exists only once the combo box is editable, so this has to follow
    // setEditable.
    CT_Pub_Class->lineEdit()->setMaxLength(20);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("版别代号"), CT_Pub_No);
    form->addRow(QStringLiteral("简称"), CT_NAME);
    form->addRow(QStringLiteral("出版社全称"), CT_Full_name);
    form->addRow(QStringLiteral("版别分类"), CT_Pub_Class);

    auto* root = new QVBoxLayout(this);
    root->addLayout(bar);
    root->addWidget(rule(QStringLiteral("blue")));
    root->addWidget(rule(QStringLiteral("white")));
    root->addLayout(form);
    root->addStretch();

    ui::connectGuarded(AddBtn, &QPushButton::clicked, this, &TPublishForm::AddBtnClick);
    ui::connectGuarded(ModifyBtn, &QPushButton::clicked, this, &TPublishForm::ModifyBtnClick);
    ui::connectGuarded(DeleteBtn, &QPushButton::clicked, this, &TPublishForm::DeleteBtnClick);
    ui::connectGuarded(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
    ui::connectGuarded(CancelBtn, &QPushButton::clicked, this, &TPublishForm::CancelBtnClick);
    ui::connectGuarded(SearchBtn, &QPushButton::clicked, this, &TPublishForm::SearchBtnClick);
    ui::connectGuarded(ExitBtn, &QPushButton::clicked, this, &QWidget::close);
    // Moving through the search window's grid changes the current record and so refreshes the
    // card. During an entry the boxes hold unsaved text that ShowRecord would overwrite, hence the
    // test.
    ui::connectGuarded(&TQ_PublishFind, &db::Dataset::currentChanged, this, [this] {
        if (!editing_)
            ShowRecord();
    });
    ui::connectGuarded(&TQ_PublishFind, &db::Dataset::reset, this, [this] {
        if (!editing_)
            ShowRecord();
    });
    // Filters the widgets that exist now, so Enter and Esc work alike across the card. The search
    // window is created later and keeps its own key handling. A combo box is filtered itself,
    // while its direct inner widgets are passed over.
    for (QWidget* w : findChildren<QWidget*>())
        if (!qobject_cast<QComboBox*>(w->parentWidget()))
            w->installEventFilter(this);
    SetEditState(false);
}

// The search window's model points into TQ_PublishFind, a member of this card. Left to Qt's child
// cleanup, the window would go only after the members were destroyed, so it is deleted first. A
// null pointer is harmless here.
TPublishForm::~TPublishForm() {
    delete PublishFindForm.data();
}

// Sets editing_ and the controls together, so the flag and the screen cannot disagree. ExitBtn is
// in neither list and stays usable in both states; closeEvent deals with an open entry.
void TPublishForm::SetEditState(bool Editing) {
    editing_ = Editing;
    for (QWidget* w : {static_cast<QWidget*>(CT_Pub_No), static_cast<QWidget*>(CT_NAME),
                       static_cast<QWidget*>(CT_Full_name), static_cast<QWidget*>(CT_Pub_Class),
                       static_cast<QWidget*>(SaveBtn), static_cast<QWidget*>(CancelBtn)})
        w->setEnabled(Editing);
    for (QPushButton* b : {AddBtn, ModifyBtn, DeleteBtn, SearchBtn})
        b->setEnabled(!Editing);
}

// Copies from the dataset to the boxes only, never back. With no open or current record the boxes
// are emptied, and padding around stored values is trimmed.
void TPublishForm::ShowRecord() {
    const bool has = TQ_PublishFind.isOpen() && !TQ_PublishFind.isEmpty();
    auto value = [&](const char* field) {
        return has ? TQ_PublishFind.asString(QString::fromLatin1(field)).trimmed() : QString();
    };
    CT_Pub_No->setText(value("pub_no"));
    CT_NAME->setText(value("name"));
    CT_Full_name->setText(value("full_name"));
    CT_Pub_Class->setCurrentText(value("pub_class"));
}

void TPublishForm::AddBtnClick() {
    try {
        TQ_PublishFind.open();
        // Editing is switched on before append, so that signals from the new row do not refresh
        // the boxes on their own. ShowRecord is then called once explicitly to clear them for the
        // new record.
        SetEditState(true);
        adding_ = true;
        TQ_PublishFind.append();
        ShowRecord();
        CT_Pub_No->setFocus();
    } catch (const db::DbError&) {
        // A failed open or append returns the card to browsing with a closed dataset before the
        // error goes on to the caller, so no half-started entry remains.
        TQ_PublishFind.close();
        adding_ = false;
        SetEditState(false);
        throw;
    }
}

void TPublishForm::ModifyBtnClick() {
    if (!TQ_PublishFind.isOpen() || TQ_PublishFind.isEmpty()) {
        ui::MessageBox(QStringLiteral("请首先选择你想修改的书目"), QStringLiteral("提示"));
        return;
    }
    // As in AddBtnClick, the state changes before the dataset does, which keeps its signals away
    // from the boxes.
    SetEditState(true);
    adding_ = false;
    TQ_PublishFind.edit();
    CT_Pub_No->setFocus();
}

// Returns false in every case, so a check can report, place the focus and leave SaveBtnClick in a
// single return statement.
bool TPublishForm::refuse(const QString& text, QWidget* focus, const QString& caption) {
    if (caption.isEmpty())
        ui::ShowMessage(text);
    else
        ui::MessageBox(text, caption);
    focus->setFocus();
    return false;
}

// Returns true only once the database has taken the record. The checks all run before the first
// setValue, so a refusal leaves the dataset untouched and the entry open.
bool TPublishForm::SaveBtnClick() {
    if (!editing_)
        return false;
    const QString code = CT_Pub_No->text().trimmed();
    if (code.isEmpty())
        return refuse(QStringLiteral("版别代号不能为空"), CT_Pub_No);
    if (CT_NAME->text().trimmed().isEmpty())
        return refuse(QStringLiteral("简称不能为空"), CT_NAME);
    // A new code, or a changed one, must not be another publisher's.
    const QString oldCode =
        adding_ ? QString() : TQ_PublishFind.oldValue(QStringLiteral("pub_no")).toString().trimmed();
    // A record whose code is unchanged would find itself, so it is not counted. Changing "012" to
    // "013" looks for "013", while saving with "012" kept skips the query. A new record is looked
    // up each time.
    if ((adding_ || code != oldCode) &&
        core::MainDb()
                .scalar(QStringLiteral("select count(*) from wq_publish where pub_no=:PR_Pub_No"),
                        {{QStringLiteral("PR_Pub_No"), code}})
                .toInt() > 0)
        return refuse(QStringLiteral("该版别代号已存在,请检测并重新输入一个!"), CT_Pub_No,
                      QStringLiteral("系统信息"));
    // Add and Modify have already put the record into an editing state. Only if it has dropped
    // back to browsing is it reopened, because the values below need an editable record.
    if (TQ_PublishFind.state() == db::Dataset::State::Browse)
        TQ_PublishFind.edit();
    TQ_PublishFind.setValue(QStringLiteral("pub_no"), code);
    TQ_PublishFind.setValue(QStringLiteral("name"), CT_NAME->text().trimmed());
    TQ_PublishFind.setValue(QStringLiteral("full_name"), CT_Full_name->text().trimmed());
    TQ_PublishFind.setValue(QStringLiteral("pub_class"), CT_Pub_Class->currentText().trimmed());
    // Posting completes the record within the dataset; the database is written by
    // ApplyUpdatesInTrans.
    TQ_PublishFind.post();
    try {
        ui::WaitCursor wait;
        core::ApplyUpdatesInTrans(TQ_PublishFind);
    } catch (const db::DbError& e) {
        // The entry stays as typed and can be saved again.
        TQ_PublishFind.edit();
        // editing_ and adding_ are still set at this point, so the next attempt repeats the same
        // checks, including the duplicate search for a new code.
        ui::ShowError(QStringLiteral("保存出版社失败：\n") + e.text());
        return false;
    }
    adding_ = false;
    SetEditState(false);
    // Signals raised during the save were ignored because editing_ was still true, so the boxes
    // are refreshed here with the stored values.
    ShowRecord();
    return true;
}

void TPublishForm::DeleteBtnClick() {
    if (!TQ_PublishFind.isOpen() || TQ_PublishFind.isEmpty())
        return;
    const QString name = TQ_PublishFind.asString(QStringLiteral("name")).trimmed();
    const QString code = TQ_PublishFind.asString(QStringLiteral("pub_no")).trimmed();
    db::Connection& wq = core::MainDb();
    // Books name a publisher by its short name; another publisher of that name still covers them.
    const bool nameStays =
        wq.scalar(QStringLiteral("select count(*) from wq_publish where name=:name and pub_no<>:pub_no"),
                  {{QStringLiteral("name"), name}, {QStringLiteral("pub_no"), code}})
            .toInt() > 0;
    // Two publishers named "A" with codes 1 and 2: deleting 1 leaves the name in use, so books
    // counts as 0 and the plain question appears. Deleting 2 afterwards, with five books naming
    // "A", puts the 5 into the warning.
    const int books = nameStays
                          ? 0
                          : wq.scalar(QStringLiteral("select count(*) from wq_bookinfo where publish=:name"),
                                      {{QStringLiteral("name"), name}})
                                .toInt();
    const QString question =
        books > 0 ? QStringLiteral("还有%1种书目的出版社是[%2](删除后书目不变),真的想删除记录吗?")
                        .arg(books)
                        .arg(name)
                  : QStringLiteral("真的想删除记录吗?");
    if (!ui::AskYesNo(question, QStringLiteral("系统信息")))
        return;
    try {
        TQ_PublishFind.remove();
        core::ApplyUpdatesInTrans(TQ_PublishFind);
    } catch (const db::DbError&) {
        // The row was already removed from the dataset; dropping the pending change brings it
        // back, in line with the database.
        TQ_PublishFind.cancelUpdates();
        ui::ShowMessage(QStringLiteral("你不能正确删除记录"));
    }
    ShowRecord();
}

void TPublishForm::CancelBtnClick() {
    if (TQ_PublishFind.isOpen()) {
        // Two layers are undone: cancel ends the entry in progress, and cancelUpdates drops
        // changes that were posted but not applied, as after a failed save.
        if (TQ_PublishFind.state() != db::Dataset::State::Browse)
            TQ_PublishFind.cancel();
        TQ_PublishFind.cancelUpdates();
    }
    adding_ = false;
    SetEditState(false);
    ShowRecord();
}

void TPublishForm::SearchBtnClick() {
    // One search window per card: an open one is brought forward, and a closed one has deleted
    // itself and left the pointer null, so a new one is made.
    if (!PublishFindForm)
        PublishFindForm = new TPublishFindForm(this);
    PublishFindForm->show();
    PublishFindForm->raise();
    PublishFindForm->activateWindow();
}

// Answering yes keeps the window open either way: a new record is saved at once, a changed one
// waits for SaveBtn. Answering no undoes the entry and closes.
void TPublishForm::closeEvent(QCloseEvent* event) {
    if (editing_) {
        if (ui::AskYesNo(QStringLiteral("是不是保存对记录的更改"), QStringLiteral("系统信息"))) {
            if (adding_)
                SaveBtnClick();
            else
                ui::ShowMessage(QStringLiteral("把内容存了再退出吧.这样安全点！"));
            event->ignore();
            return;
        }
        CancelBtnClick();
    }
    TQ_PublishFind.close();
    event->accept();
}

// Returning true keeps the key from the widget itself. Esc takes the same route as ExitBtn,
// including the question in closeEvent; Enter presses a focused button and otherwise moves to the
// next field.
bool TPublishForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            close();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (auto* b = qobject_cast<QPushButton*>(watched)) {
                b->click();
                return true;
            }
            focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace masterdata
