/*
 * Builds a search on wq_publish from the criteria boxes and runs it in the card's own dataset,
 * TQ_PublishFind, which the result grid also shows. No second copy of the rows exists, so the
 * grid's current row is the card's current record, and choosing a row only has to refresh the card
 * and bring it forward. Because the dataset is shared, a search is refused while the card is
 * editing, and leaving the window closes the dataset only when no entry is under way.
 */
#include "masterdata/PublishFindForm.h"

#include "core/Lookups.h"
#include "db/DatasetModel.h"
#include "masterdata/PublishForm.h"
#include "ui/FormWidgets.h"
#include "ui/GuardedConnect.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace masterdata {

// The card is both Qt parent and data source. The window deletes itself on closing, so the card
// must reach it through a guarded pointer, just as card_ guards the other direction.
TPublishFindForm::TPublishFindForm(TPublishForm* Card) : QDialog(Card), card_(Card) {
    setObjectName(QStringLiteral("PublishFindForm"));
    setWindowTitle(QStringLiteral("查找"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* criteria = new QGroupBox(QStringLiteral("查询条件"), this);
    auto* g = new QGridLayout(criteria);
    auto edit = [&](QLineEdit*& e, const QString& name, const QString& label, int row) {
        e = new QLineEdit(criteria);
        e->setObjectName(name);
        ui::AddField(g, label, e, row, 0);
    };
    edit(NameEdit, QStringLiteral("NameEdit"), QStringLiteral("名称"), 0);
    edit(Pub_No, QStringLiteral("Pub_No"), QStringLiteral("版别代号"), 1);
    edit(Full_Name, QStringLiteral("Full_Name"), QStringLiteral("全称"), 2);
    TypeCheck = new QCheckBox(QStringLiteral("版别分类"), criteria);
    TypeCheck->setObjectName(QStringLiteral("TypeCheck"));
    TypeCombo = new QComboBox(criteria);
    TypeCombo->setObjectName(QStringLiteral("TypeCombo"));
    TypeCombo->setEditable(true);
    // Text typed here serves as a criterion without joining the list. The box stays disabled until
    // TypeCheck is ticked, through the toggled connection below.
    TypeCombo->setInsertPolicy(QComboBox::NoInsert);
    TypeCombo->setEnabled(false);
    core::FillComboFromSql(TypeCombo,
                           QStringLiteral("select pub_class from wq_publish where pub_class is not null "
                                          "group by pub_class order by pub_class"),
                           QStringLiteral("pub_class"), -1);
    g->addWidget(TypeCheck, 3, 0);
    g->addWidget(TypeCombo, 3, 1);
    BitBtn1 = new QPushButton(QStringLiteral("&C清除"), criteria);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Push buttons in a dialog are auto-default, so one with the focus would take over Enter.
    // Switching that off on the other buttons leaves BitBtn2 as the default.
    BitBtn1->setAutoDefault(false);
    BitBtn2 = new QPushButton(QStringLiteral("&Q查询"), criteria);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setDefault(true); // Enter in a criterion runs the search
    auto* run = new QHBoxLayout;
    run->addStretch();
    run->addWidget(BitBtn1);
    run->addWidget(BitBtn2);
    g->addLayout(run, 4, 0, 1, 2);

    auto* results = new QGroupBox(QStringLiteral("查询结果"), this);
    auto* r = new QVBoxLayout(results);
    DBGrid1 = new QTableView(results);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The model works directly on the card's dataset, hence read-only: an edit in the grid would
    // change the card's record behind its editing state. The grid owns the model.
    auto* model = new db::DatasetModel(&Card->TQ_PublishFind, DBGrid1);
    model->setReadOnly(true);
    model->setVisibleFields({QStringLiteral("full_name"), QStringLiteral("pub_no"), QStringLiteral("name")});
    model->setCaption(QStringLiteral("full_name"), QStringLiteral("名称"));
    model->setCaption(QStringLiteral("pub_no"), QStringLiteral("版别代号"));
    model->setCaption(QStringLiteral("name"), QStringLiteral("简称"));
    model->bindView(DBGrid1);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    r->addWidget(DBGrid1);
    SelectBtn = new QPushButton(QStringLiteral("&S选中"), results);
    SelectBtn->setObjectName(QStringLiteral("SelectBtn"));
    SelectBtn->setAutoDefault(false);
    SelectBtn->setEnabled(false);
    BitBtn4 = new QPushButton(QStringLiteral("&X退出"), results);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn4->setAutoDefault(false);
    auto* choose = new QHBoxLayout;
    choose->addStretch();
    choose->addWidget(SelectBtn);
    choose->addWidget(BitBtn4);
    r->addLayout(choose);

    auto* root = new QVBoxLayout(this);
    root->addWidget(criteria);
    root->addWidget(results, 1);
    resize(460, 480);

    ui::connectGuarded(TypeCheck, &QCheckBox::toggled, TypeCombo, &QWidget::setEnabled);
    ui::connectGuarded(BitBtn1, &QPushButton::clicked, this, &TPublishFindForm::BitBtn1Click);
    ui::connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    ui::connectGuarded(SelectBtn, &QPushButton::clicked, this, &TPublishFindForm::SelectBtnClick);
    ui::connectGuarded(DBGrid1, &QTableView::doubleClicked, this, &TPublishFindForm::SelectBtnClick);
    ui::connectGuarded(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
}

// Each filled criterion adds a condition and its bound parameter, and the conditions are joined
// with "and". Name "ab" with code "12" gives "where name like :pr_Name and pub_no=:pr_Pub_No",
// with "%ab%" and "12" bound. With no criteria there is no where clause and all publishers are
// listed.
bool TPublishFindForm::BitBtn2Click() {
    if (!card_)
        return false;
    // This window is not modal and may still be open when the card starts an entry. Closing the
    // dataset below would then take the record away from under the typed text.
    if (card_->IsEditing()) {
        ui::ShowMessage(QStringLiteral("请先保存或取消出版社卡片上正在编辑的记录"));
        return false;
    }
    db::Dataset& q = card_->TQ_PublishFind;
    q.close();
    QStringList conditions;
    QVariantMap params;
    const QString name = NameEdit->text().trimmed();
    const QString code = Pub_No->text().trimmed();
    const QString full = Full_Name->text().trimmed();
    if (!name.isEmpty()) {
        conditions << QStringLiteral("name like :pr_Name");
        params.insert(QStringLiteral("pr_Name"), QStringLiteral("%") + name + QStringLiteral("%"));
    }
    if (!code.isEmpty()) {
        conditions << QStringLiteral("pub_no=:pr_Pub_No");
        params.insert(QStringLiteral("pr_Pub_No"), code);
    }
    if (!full.isEmpty()) {
        conditions << QStringLiteral("full_name like :pr_Full_Name");
        params.insert(QStringLiteral("pr_Full_Name"), QStringLiteral("%") + full + QStringLiteral("%"));
    }
    // The tick decides here, not the text: a ticked box with nothing in it still adds the
    // condition, comparing with an empty class.
    if (TypeCheck->isChecked()) {
        conditions << QStringLiteral("pub_class=:pr_type");
        params.insert(QStringLiteral("pr_type"), TypeCombo->currentText().trimmed());
    }
    // All columns are fetched although the grid shows three, because the card reads pub_class from
    // the same row.
    QString sql = QStringLiteral("select * from wq_publish");
    if (!conditions.isEmpty())
        sql += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    // The text and parameters stay with the dataset after this search, so a later open by the
    // card's AddBtnClick runs this select again.
    q.setSql(sql);
    q.setParams(params);
    {
        ui::WaitCursor wait;
        q.open();
    }
    SelectBtn->setEnabled(!q.isEmpty());
    return true;
}

// Empties the criteria only. TypeCheck keeps its state, and the rows already found stay listed
// until the next search.
void TPublishFindForm::BitBtn1Click() {
    NameEdit->clear();
    Pub_No->clear();
    Full_Name->clear();
    TypeCombo->setCurrentIndex(-1);
    // Typed text that matches no list entry has no index to reset, so the edit text is emptied
    // separately.
    TypeCombo->setCurrentText(QString());
}

void TPublishFindForm::SelectBtnClick() {
    // A double click arrives here without passing through SelectBtn's enabled state, so the
    // dataset is checked again. It may also be closed after a failed open.
    if (!card_ || !card_->TQ_PublishFind.isOpen() || card_->TQ_PublishFind.isEmpty())
        return;
    card_->ShowRecord();
    // Inside an MDI area the subwindow has to be activated through the area. Otherwise the cast
    // gives null and the calls below bring the card forward.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(card_->parentWidget()))
        sub->mdiArea()->setActiveSubWindow(sub);
    card_->raise();
    card_->activateWindow();
}

// The exit button, Esc and the title bar's close all end here through reject. Deleting the window
// outright, as the card's destructor does, bypasses this step.
void TPublishFindForm::done(int result) {
    // Leaving the search leaves the card without a list, unless it is in the middle of an entry.
    if (card_ && !card_->IsEditing())
        card_->TQ_PublishFind.close();
    QDialog::done(result);
}

} // namespace masterdata
