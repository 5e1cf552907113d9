/*
 * Shows and stores the settings by which this store exchanges data with its head store. The
 * constructor builds the controls and then fills them from the database, and the OK button checks
 * the entries before storing any of them. Settings tied to one head store are kept under keys
 * ending in its number, so they can be read only once that number is known. The highest title id
 * shown when the window opens is also the lower limit for the number from which this store's new
 * titles start.
 */
#include "exchange/FM_NetTransSet.h"
#include "ui/GuardedConnect.h"

#include "core/Counters.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "ui/Application.h"
#include "ui/FormWidgets.h"
#include "ui/Prompts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <limits>
#include <tuple>

namespace exchange {

namespace {

// Downloads book the head's orders here on the partner the number names: one that names no
// partner of this store, of that kind, would leave orders of a partner nobody can find. Empty and
// 0 name none (no order is taken over), as before.
bool NamesPartnerHere(const QString& number, const QString& ctype) {
    // Decides whether a typed partner number may be stored, by looking for a partner of that
    // number and kind in this store's database.
    const QString text = number.trimmed();
    if (text.isEmpty())
        return true;
    bool ok = false;
    const qlonglong id = text.toLongLong(&ok);
    if (ok && id == 0)
        return true;
    // Has to come before the cast to int below: 3000000000 parses well as a 64-bit number but
    // exceeds 2147483647, and would otherwise be looked up as a different id.
    if (!ok || id < 0 || id > std::numeric_limits<int>::max())
        return false;
    // Partner ids shared by all stores are this store's partners whatever store made them.
    const bool perStore = core::G().MTICLIENTIDTYPE == u"0";
    QVariantMap params{{QStringLiteral("id"), static_cast<int>(id)}, {QStringLiteral("ctype"), ctype}};
    // The parameter and its condition in the SQL depend on the same flag, so that the statement
    // never lacks a value or gets one it does not use.
    if (perStore)
        params.insert(QStringLiteral("store_no"), core::G().Gs_StoreNo);
    const QString sql = QStringLiteral("select count(*) from wq_client where id=:id and ctype=:ctype") +
                        (perStore ? QStringLiteral(" and store_no=:store_no") : QString());
    return core::MainDb().scalar(sql, params).toInt() > 0;
}

} // namespace

// Qt::Window makes this a window of its own even with a parent. As it deletes itself on closing,
// it has to be created with new, and a pointer to it must not be used after that.
TFM_NetTransSet::TFM_NetTransSet(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("FM_NetTransSet"));
    setWindowTitle(QStringLiteral("数据传送参数设置"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xA6, 0xCA, 0xF0));
    setPalette(pal);
    // The controls have to exist before FormCreate writes into them.
    buildControls();
    FormCreate();
}

TFM_NetTransSet::~TFM_NetTransSet() = default;

void TFM_NetTransSet::buildControls() {
    auto* grid = new QGridLayout;
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    // Makes a field that takes digits only. The pointer is passed by reference because NewEdit
    // sets the member, and the field is returned so that it can go straight into AddField. An
    // empty text still passes the validator, so Button1Click has to deal with it.
    const auto number = [&](QLineEdit*& edit, const char* name, const QString& text) {
        ui::NewEdit(this, edit, name, 10);
        edit->setValidator(digits);
        edit->setText(text);
        return edit;
    };
    int row = 0;
    ui::AddField(grid, QStringLiteral("总店编号"), ui::NewEdit(this, Et_CenterNo, "Et_CenterNo", 5), row++,
                 0);
    ui::AddField(grid, QStringLiteral("本店自录书目起始编号"),
                 number(Et_LocalFstBookID, "Et_LocalFstBookID", QStringLiteral("50000")), row++, 0);
    ui::AddField(grid, QStringLiteral("下取书目起始编号"), number(Et_FstBookID, "Et_FstBookID", {}), row++,
                 0);
    // The four partner numbers form two pairs. Those with R are this store's numbers as a partner
    // at the head store, those with L the head store's numbers as a partner here. Only the L pair
    // can be checked against this database.
    ui::AddField(grid, QStringLiteral("本店对应总店客户编号"), number(Et_ClientRID, "Et_ClientRID", {}),
                 row++, 0);
    ui::AddField(grid, QStringLiteral("本店对应总店供应商编号"), number(Et_ProviderRID, "Et_ProviderRID", {}),
                 row++, 0);
    ui::AddField(grid, QStringLiteral("总店对应本店客户编号"), number(Et_ClientLID, "Et_ClientLID", {}),
                 row++, 0);
    ui::AddField(grid, QStringLiteral("总店对应本店供应商编号"), number(Et_ProviderLID, "Et_ProviderLID", {}),
                 row++, 0);
    ui::AddField(grid, QStringLiteral("转单单头前缀"), ui::NewEdit(this, Et_OrderHead, "Et_OrderHead", 1),
                 row++, 0);
    Et_OrderHead->setText(QStringLiteral("A"));
    grid->addWidget(
        ui::NewCheck(this, cbx_DownOrderBook, "cbx_DownOrderBook", QStringLiteral("按分发单下取书目")), row++,
        1);
    // Kept for the stored form of the dialog; nothing reads them.
    number(Edit1, "Edit1", {})->setVisible(false);
    number(Edit2, "Edit2", {})->setVisible(false);

    LbL_BookMaxID = new QLabel(this);
    LbL_BookMaxID->setObjectName(QStringLiteral("LbL_BookMaxID"));
    LbL_SetMaxID = new QLabel(this);
    LbL_SetMaxID->setObjectName(QStringLiteral("LbL_SetMaxID"));
    // The caption and its value share a grid line, so row moves on only with the second of the
    // two.
    grid->addWidget(new QLabel(QStringLiteral("当前实际最大书目编号"), this), row, 0);
    grid->addWidget(LbL_BookMaxID, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("当前系统最大书目编号"), this), row, 0);
    grid->addWidget(LbL_SetMaxID, row++, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ui::NewButton(this, Button1, "Button1", QStringLiteral("确定(&S)"), true));
    buttons->addWidget(ui::NewButton(this, Button2, "Button2", QStringLiteral("退出(&O)"), true));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Catches whatever the click throws, such as a database error, and shows it, so that no
    // exception leaves the handler.
    ui::connectGuarded(Button1, &QPushButton::clicked, this, [this] {
        try {
            Button1Click();
        } catch (...) {
            ui::ShowCurrentException();
        }
    });
    ui::connectGuarded(Button2, &QPushButton::clicked, this, &QWidget::close);
}

// Fills the controls from the database: first this store's own title numbers, then, if a head
// store is set, everything kept under its number.
void TFM_NetTransSet::FormCreate() {
    const QVariant max =
        core::MainDb().scalar(QStringLiteral("select max(id) from wq_bookinfo where store_no=:s"),
                              {{QStringLiteral("s"), core::G().Gs_StoreNo}});
    // max(id) is null when the store has no titles. The text then stays empty, which Button1Click
    // takes as no lower limit.
    const QString maxText = max.isNull() ? QString() : QString::number(max.toLongLong());
    LbL_BookMaxID->setText(maxText);
    Et_LocalFstBookID->setText(maxText);
    LbL_SetMaxID->setText(core::GetMaxId(QStringLiteral("BOOKINFO"), QStringLiteral("0")));
    const QString centre = core::GetConfigValue(QStringLiteral("CENTERNO"), QString());
    // Without a stored head store number the keys below cannot be formed, and the fields keep what
    // buildControls gave them. With "00001" the title mark is read from BOOKINFO00001, while plain
    // BOOKINFO is this store's own counter.
    if (!centre.isEmpty()) {
        Et_CenterNo->setText(centre);
        Et_FstBookID->setText(core::GetMaxId(QStringLiteral("BOOKINFO") + centre, QStringLiteral("0")));
        Et_ClientRID->setText(core::GetMaxId(QStringLiteral("CLIENTR") + centre, QStringLiteral("0")));
        Et_ProviderLID->setText(core::GetMaxId(QStringLiteral("PROVIDERL") + centre, QStringLiteral("0")));
        Et_ClientLID->setText(core::GetMaxId(QStringLiteral("CLIENTL") + centre, QStringLiteral("0")));
        Et_ProviderRID->setText(core::GetMaxId(QStringLiteral("PROVIDERR") + centre, QStringLiteral("0")));
        Et_OrderHead->setText(
            core::GetConfigValue(QStringLiteral("ORDERHEAD") + centre, QStringLiteral("0")));
    }
    cbx_DownOrderBook->setChecked(
        core::GetConfigValue(QStringLiteral("TRANS_DOWNORDERBOOK"), QStringLiteral("0")) == u"1");
}

// Runs all checks first and returns at the first one that fails, so a refused entry leaves the
// stored settings as they were.
void TFM_NetTransSet::Button1Click() {
    if (Et_CenterNo->text().trimmed().isEmpty()) {
        ui::ShowMessage(QStringLiteral("总店编号不能为空!"));
        Et_CenterNo->setFocus();
        return;
    }
    // New titles of this store take ids from this counter: below the highest id in use they
    // would collide with existing titles (or with the head store's).
    const QString first = Et_LocalFstBookID->text().trimmed();
    const QString highest = LbL_BookMaxID->text().trimmed();
    // With a highest id of 52310, an entry of 52000 is refused and 52310 is accepted. If no title
    // exists yet, any number will do.
    if (first.isEmpty() || (!highest.isEmpty() && first.toLongLong() < highest.toLongLong())) {
        ui::ShowMessage(
            QStringLiteral("本店自录书目起始编号不能为空，也不能小于当前实际最大书目编号") +
            (highest.isEmpty() ? QString() : QStringLiteral("（") + highest + QStringLiteral("）")) +
            QStringLiteral("!"));
        Et_LocalFstBookID->setFocus();
        return;
    }
    // Both numbers are told in one message, and neither is stored while one names nobody.
    QStringList unknown;
    QLineEdit* firstUnknown = nullptr;
    // Each entry joins a field with its caption, the partner kind it must name and the word for
    // that kind in the message. Both are looked at even if the first fails.
    for (const auto& [edit, caption, ctype, kind] :
         {std::tuple{Et_ClientLID, "总店对应本店客户编号", "C", "客户"},
          std::tuple{Et_ProviderLID, "总店对应本店供应商编号", "P", "供应商"}}) {
        if (NamesPartnerHere(edit->text(), QString::fromLatin1(ctype)))
            continue;
        unknown << QString::fromUtf8(caption) + QStringLiteral("：本店不存在编号为") +
                       edit->text().trimmed() + QStringLiteral("的") + QString::fromUtf8(kind);
        // The cursor goes to the first wrong field, though the message may name two.
        if (!firstUnknown)
            firstUnknown = edit;
    }
    if (firstUnknown) {
        ui::ShowMessage(unknown.join(u'\n'));
        firstUnknown->setFocus();
        return;
    }
    // From here on everything is stored. Changing the head store's number writes a new set of
    // keys; those of the former number stay as they are.
    core::SetMaxId(QStringLiteral("BOOKINFO"), first);
    const QString centre = Et_CenterNo->text();
    core::SetConfigValue(QStringLiteral("CENTERNO"), centre);
    core::SetMaxId(QStringLiteral("BOOKINFO") + centre, Et_FstBookID->text());
    core::SetMaxId(QStringLiteral("CLIENTR") + centre, Et_ClientRID->text());
    core::SetMaxId(QStringLiteral("PROVIDERL") + centre, Et_ProviderLID->text());
    core::SetMaxId(QStringLiteral("CLIENTL") + centre, Et_ClientLID->text());
    core::SetMaxId(QStringLiteral("PROVIDERR") + centre, Et_ProviderRID->text());
    core::SetConfigValue(QStringLiteral("ORDERHEAD") + centre, Et_OrderHead->text());
    // Stored as "1" or "0", since FormCreate ticks the box only for "1".
    core::SetConfigValue(QStringLiteral("TRANS_DOWNORDERBOOK"),
                         cbx_DownOrderBook->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // The window stays open after storing, so the label is brought up to the new counter.
    LbL_SetMaxID->setText(first);
}

void TFM_NetTransSet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Enter moves on to the next field as Tab does. With a button focused it is passed on instead,
    // so the focus does not jump away from the button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !qobject_cast<QPushButton*>(focusWidget())) {
        focusNextChild();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace exchange
