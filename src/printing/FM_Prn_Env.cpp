/*
 * Shows the partner list with the settings for envelopes and postal forms, and prints the current
 * partner from them. The constructor builds the widgets and then calls FormCreate, which fills
 * them from the PENV_ settings; Btn_SetConfClick writes the same keys back. For a print, MakeInput
 * checks the margins and gathers settings, partner and own company data into one EnvelopeInput,
 * which is laid out and drawn in millimetres scaled by the dots per millimetre measured in
 * FormCreate. The address list takes another way and hands the whole dataset to TFM_PrintOrder.
 */
#include "printing/FM_Prn_Env.h"
#include "ui/GuardedConnect.h"

#include "core/Settings.h"
#include "db/DatasetModel.h"
#include "printing/FM_PrintOrder.h"
#include "printing/PageBuilder.h"
#include "ui/FormWidgets.h"
#include "ui/Prompts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace printing {

namespace {

// One factory serves all windows of the program. It is returned by reference so that
// SetPrinterFactory can replace it, and it is built on first use.
TFM_Prn_Env::PrinterFactory& Factory() {
    static TFM_Prn_Env::PrinterFactory factory = []() -> std::unique_ptr<QPrinter> {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        // Without a default printer a QPrinter is made all the same, so the built-in factory never
        // returns null and FormCreate can read a resolution from it.
        if (!info.isNull())
            return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        return std::make_unique<QPrinter>(QPrinter::HighResolution);
    };
    return factory;
}

// The fallback is decoded as UTF-8 because one of them, the font name, is Chinese.
QString text(const QString& key, const char* fallback) {
    return core::GetConfigValue(key, QString::fromUtf8(fallback));
}

// Reads the current row. A missing, closed or empty dataset and an unknown field all give an empty
// string, so callers need no checks of their own.
QString field(const db::Dataset* d, const char* name) {
    if (!d || !d->isOpen() || d->isEmpty() || !d->hasField(QString::fromLatin1(name)))
        return {};
    return d->asString(QString::fromLatin1(name)).trimmed();
}

// The id is what the settings store and what checkedId returns, so renumbering buttons would
// change the meaning of saved settings. The button has no parent of its own; the layout gives it
// to its group box.
QRadioButton* addRadio(QButtonGroup* group, QLayout* layout, const QString& caption, int id) {
    auto* b = new QRadioButton(caption);
    group->addButton(b, id);
    layout->addWidget(b);
    return b;
}

} // namespace

// Hands back the factory in force until now, so a caller can put it back afterwards. Windows
// already open use the new one for their next print but keep the scale they measured at creation.
TFM_Prn_Env::PrinterFactory TFM_Prn_Env::SetPrinterFactory(PrinterFactory factory) {
    PrinterFactory previous = Factory();
    Factory() = std::move(factory);
    return previous;
}

TFM_Prn_Env::TFM_Prn_Env(db::Dataset& clients, QWidget* parent) : QWidget(parent), TQ_ClientFind(&clients) {
    setObjectName(QStringLiteral("FM_Prn_Env"));
    setWindowTitle(QStringLiteral("打印信封"));
    // The window deletes itself when closed, so it must be created with new and not be used after
    // closing.
    setAttribute(Qt::WA_DeleteOnClose);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* model = new db::DatasetModel(&clients, DBGrid1);
    // The grid is for choosing a partner only; neither the model nor the view lets the list be
    // edited.
    model->setReadOnly(true);
    const std::pair<const char*, const char*> columns[] = {
        {"NAME", "全称"},  {"ADDRESS", "地址"}, {"CONTACT", "联系人"},
        {"ID", "编号"},    {"PHONE", "电话"},   {"PROVINCE", "地区"},
        {"EMAIL", "邮箱"}, {"CCLASS", "类别"},  {"MEMBER_NO", "会员编号"}};
    QStringList fields;
    for (const auto& [f, caption] : columns) {
        fields << QString::fromLatin1(f);
        model->setCaption(QString::fromLatin1(f), QString::fromUtf8(caption));
    }
    model->setVisibleFields(fields);
    model->bindView(DBGrid1);
    // The partner printed is the list's current one; a list handed over without one starts on its
    // first partner, as the query hands it.
    if (clients.isOpen() && !clients.isEmpty() && clients.currentRow() < 0)
        clients.first();
    DBGrid1->resizeColumnsToContents();

    auto* form = new QGridLayout;
    ui::NewCheck(this, cbx_PrnContact, "cbx_PrnContact", QStringLiteral("信封打印联系人"));
    ui::NewCheck(this, cbx_selfAddr, "cbx_selfAddr", QStringLiteral("打印本方地址"));
    form->addWidget(cbx_PrnContact, 0, 0, 1, 2);
    form->addWidget(cbx_selfAddr, 0, 2, 1, 2);
    ui::AddField(form, QStringLiteral("本方地址"), ui::NewEdit(this, Et_SelfAddr, "Et_SelfAddr", 200), 1, 0,
                 3);

    auto* typeBox = new QGroupBox(QStringLiteral("打印类型"), this);
    auto* typeLayout = new QHBoxLayout(typeBox);
    // The ids 0 to 2 are cast straight to EnvelopeForm in MakeInput, so their order must match
    // that enumeration.
    RG_PrnType = new QButtonGroup(this);
    addRadio(RG_PrnType, typeLayout, QStringLiteral("信封"), 0);
    addRadio(RG_PrnType, typeLayout, QStringLiteral("包裹单"), 1);
    addRadio(RG_PrnType, typeLayout, QStringLiteral("特快专递"), 2);
    auto* sizeBox = new QGroupBox(QStringLiteral("信封大小"), this);
    auto* sizeLayout = new QHBoxLayout(sizeBox);
    RG_EnvSize = new QButtonGroup(this);
    addRadio(RG_EnvSize, sizeLayout, QStringLiteral("5号"), 0);
    addRadio(RG_EnvSize, sizeLayout, QStringLiteral("6号"), 1);
    form->addWidget(typeBox, 2, 0, 1, 2);
    form->addWidget(sizeBox, 2, 2, 1, 2);

    // The pattern allows an optional minus and digits, so margins may be negative. It also accepts
    // a lone "-", as a typed number passes through that state, which is why MakeInput checks the
    // value again.
    const auto whole = [this](QLineEdit* e) {
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*")), e));
    };
    ui::AddField(form, QStringLiteral("页头"), ui::NewEdit(this, Et_HeadLen, "Et_HeadLen", 6), 3, 0);
    ui::AddField(form, QStringLiteral("左边距"), ui::NewEdit(this, Et_LeftWidth, "Et_LeftWidth", 6), 3, 2);
    whole(Et_HeadLen);
    whole(Et_LeftWidth);
    form->addWidget(new QLabel(QStringLiteral("单位(毫米)"), this), 4, 0, 1, 4);
    ui::AddField(form, QStringLiteral("内装何物"), ui::NewEdit(this, Et_InObj, "Et_InObj", 100), 5, 0);
    ui::AddField(form, QStringLiteral("保价金额"), ui::NewEdit(this, Et_ObjValue, "Et_ObjValue", 30), 5, 2);
    ui::AddField(form, QStringLiteral("签名"), ui::NewEdit(this, Et_SignName, "Et_SignName", 30), 6, 0);
    // Read-only sample line: its text never changes, but applyFont shows the chosen font on it.
    edtStreet = new QLineEdit(QStringLiteral("打印字体"), this);
    edtStreet->setObjectName(QStringLiteral("edtStreet"));
    edtStreet->setReadOnly(true);
    form->addWidget(edtStreet, 6, 2, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ui::NewButton(this, Btn_Print, "Btn_Print", QStringLiteral("&P打印"), true));
    buttons->addWidget(ui::NewButton(this, Btn_SelFont, "Btn_SelFont", QStringLiteral("选择字体"), true));
    buttons->addWidget(ui::NewButton(this, Btn_SetConf, "Btn_SetConf", QStringLiteral("设为默认"), true));
    buttons->addWidget(ui::NewButton(this, Btn_BatPrn, "Btn_BatPrn", QStringLiteral("地址列表打印"), true));
    buttons->addWidget(ui::NewButton(this, Button3, "Button3", QStringLiteral("&Q返回"), true));
    buttons->addStretch();

    auto* root = new QVBoxLayout(this);
    root->addWidget(DBGrid1, 1);
    root->addLayout(form);
    root->addLayout(buttons);
    // The lambda drops the bool result, which is there for callers in code; the user has already
    // seen a message.
    ui::connectGuarded(Btn_Print, &QPushButton::clicked, this, [this] { Btn_PrintClick(); });
    ui::connectGuarded(Btn_SelFont, &QPushButton::clicked, this, [this] { Btn_SelFontClick(); });
    ui::connectGuarded(Btn_SetConf, &QPushButton::clicked, this, [this] { Btn_SetConfClick(); });
    ui::connectGuarded(Btn_BatPrn, &QPushButton::clicked, this, [this] { Btn_BatPrnClick(); });
    ui::connectGuarded(Button3, &QPushButton::clicked, this, &QWidget::close);
    resize(760, 560);
    // Comes last because it fills the widgets created above.
    FormCreate();
}

TFM_Prn_Env::~TFM_Prn_Env() = default;

// A plain QWidget does not close on Escape as a dialog does. Closing also deletes the window, so
// nothing may touch it after close.
void TFM_Prn_Env::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFM_Prn_Env::FormCreate() {
    cbx_PrnContact->setChecked(core::GetConfigFlag(QStringLiteral("PENV_CONTACT"), QStringLiteral("0")));
    cbx_selfAddr->setChecked(core::GetConfigFlag(QStringLiteral("PENV_SELFADDR"), QStringLiteral("0")));
    QString selfAddress = text(QStringLiteral("PENV_SELFADDRSTR"), "");
    // An own address that is unset or only blanks is replaced by the one in the company record, or
    // stays empty when there is no such record. Saving an empty box therefore brings the company
    // address back at the next opening.
    if (selfAddress.trimmed().isEmpty()) {
        const PrintTable corp = CorpRow();
        selfAddress =
            corp.rowCount() ? corp.value(0, QStringLiteral("address")).toString().trimmed() : QString();
    }
    Et_SelfAddr->setText(selfAddress);
    // Text that is no number reads as 0 and selects the first button. A number without a button,
    // such as 7, selects none, and the readers of the group then fall back to 0.
    if (auto* b = RG_PrnType->button(text(QStringLiteral("PENV_ENVTYPE"), "0").toInt()))
        b->setChecked(true);
    if (auto* b = RG_EnvSize->button(text(QStringLiteral("PENV_ENVSIZE"), "0").toInt()))
        b->setChecked(true);
    Et_HeadLen->setText(text(QStringLiteral("PENV_HEADSIZE"), "0"));
    Et_LeftWidth->setText(text(QStringLiteral("PENV_LEFTSIZE"), "0"));
    Et_InObj->setText(text(QStringLiteral("PENV_INOBJ"), ""));
    Et_ObjValue->setText(text(QStringLiteral("PENV_OBJVALUE"), ""));
    Et_SignName->setText(text(QStringLiteral("PENV_SIGNNAME"), ""));
    PrintFontChoice = {text(QStringLiteral("PENV_FONTNAME"), "宋体"),
                       text(QStringLiteral("PENV_FONTHEIGHT"), "-16"),
                       text(QStringLiteral("PENV_FONTSIZE"), "12")};
    applyFont();
    // This printer exists only to read its resolution and is released at the end of the method;
    // each print makes a new one. Both directions are measured because a printer may resolve them
    // differently.
    const std::unique_ptr<QPrinter> printer = Factory()();
    Ii_XPointPerMM = DotsPerMillimetre(printer->logicalDpiX());
    Ii_YPointPerMM = DotsPerMillimetre(printer->logicalDpiY());
}

// Must follow every change of PrintFontChoice, or the sample shows a font other than the one
// printed.
void TFM_Prn_Env::applyFont() {
    edtStreet->setFont(PrintFont(PrintFontChoice));
}

// Both margins are checked before anything is written, so on false the caller's input is
// untouched.
bool TFM_Prn_Env::MakeInput(EnvelopeInput& in) {
    for (QLineEdit* box : {Et_LeftWidth, Et_HeadLen}) {
        // An empty box counts as valid and becomes 0 below. "-3" passes, while "-" fails the
        // conversion, brings up the message and gets the focus.
        bool ok = box->text().trimmed().isEmpty();
        if (!ok)
            box->text().trimmed().toInt(&ok);
        if (!ok) {
            ui::ShowMessage((box == Et_LeftWidth ? QStringLiteral("左边距") : QStringLiteral("页头")) +
                            QStringLiteral("必须是整数(毫米)"));
            box->setFocus();
            return false;
        }
    }
    in.left = Et_LeftWidth->text().trimmed().toInt();
    in.top = Et_HeadLen->text().trimmed().toInt();
    // checkedId is -1 when no button is chosen; that becomes 0, the plain envelope.
    in.form = EnvelopeForm(std::max(RG_PrnType->checkedId(), 0));
    in.contactInsteadOfName = cbx_PrnContact->isChecked();
    in.printSelf = cbx_selfAddr->isChecked();
    in.selfAddress = Et_SelfAddr->text();
    in.inObj = Et_InObj->text();
    in.objValue = Et_ObjValue->text();
    in.signName = Et_SignName->text();
    in.fontSize = PrintFont(PrintFontChoice).pointSize();
    // The pointer turns null if the list is destroyed while this window is open; every partner
    // field is then empty.
    const db::Dataset* c = TQ_ClientFind.data();
    // The values are assigned by position, so their order must follow the members of the partner
    // structure. The sender below uses the same order.
    in.partner = {field(c, "name"),  field(c, "address"),  field(c, "contact"),
                  field(c, "phone"), field(c, "postcode"), field(c, "city")};
    const PrintTable corp = CorpRow();
    // Without a company record every sender field stays empty instead of reading a row that does
    // not exist.
    auto own = [&](const char* name) {
        return corp.rowCount() ? corp.value(0, QString::fromLatin1(name)).toString().trimmed() : QString();
    };
    in.self = {own("name"), own("address"), own("contact"), own("phone"), own("postcode"), own("city")};
    return true;
}

// The input is checked before a printer is made, so a bad margin starts no print job. Returns true
// only once the drawing has been handed to the printer.
bool TFM_Prn_Env::Btn_PrintClick() {
    EnvelopeInput in;
    if (!MakeInput(in))
        return false;
    // Declared before the painter so that it is destroyed after it; a painter must not outlive its
    // device.
    std::unique_ptr<QPrinter> printer = Factory()();
    QPainter painter;
    if (!painter.begin(printer.get())) {
        ui::ShowMessage(QStringLiteral("打印机不能开始打印"));
        return false;
    }
    // The drawing is relative to the printable area, which is where the painter's origin lies.
    DrawEnvelope(painter, EnvelopeLayout(in), PrintFont(PrintFontChoice), Ii_XPointPerMM, Ii_YPointPerMM);
    // Ending the painter finishes the print job, while the printer still exists.
    painter.end();
    return true;
}

void TFM_Prn_Env::Btn_SelFontClick() {
    bool ok = false;
    const QFont chosen =
        QFontDialog::getFont(&ok, PrintFont(PrintFontChoice), this, QStringLiteral("选择字体"));
    // Cancelling keeps the font as it was. A new choice holds for this window only until
    // Btn_SetConfClick stores it.
    if (!ok)
        return;
    PrintFontChoice = ChoiceOfFont(chosen);
    applyFont();
}

// Stores the widgets' present state under the keys FormCreate reads, so a key or format changed
// here must change there too. With no button chosen, 0 is stored, the same value MakeInput would
// use.
void TFM_Prn_Env::Btn_SetConfClick() {
    auto set = [](const char* key, const QString& value) {
        core::SetConfigValue(QString::fromLatin1(key), value);
    };
    core::SetConfigFlag(QStringLiteral("PENV_CONTACT"), cbx_PrnContact->isChecked());
    core::SetConfigFlag(QStringLiteral("PENV_SELFADDR"), cbx_selfAddr->isChecked());
    set("PENV_SELFADDRSTR", Et_SelfAddr->text());
    set("PENV_ENVTYPE", QString::number(std::max(RG_PrnType->checkedId(), 0)));
    set("PENV_ENVSIZE", QString::number(std::max(RG_EnvSize->checkedId(), 0)));
    set("PENV_HEADSIZE", Et_HeadLen->text());
    set("PENV_LEFTSIZE", Et_LeftWidth->text());
    set("PENV_INOBJ", Et_InObj->text());
    set("PENV_OBJVALUE", Et_ObjValue->text());
    set("PENV_SIGNNAME", Et_SignName->text());
    set("PENV_FONTNAME", PrintFontChoice.name);
    set("PENV_FONTHEIGHT", PrintFontChoice.height);
    set("PENV_FONTSIZE", PrintFontChoice.size);
}

void TFM_Prn_Env::Btn_BatPrnClick() {
    if (!TQ_ClientFind)
        return;
    // The print window is a child of this one and is opened modally; the QPointer turns null
    // should it be destroyed early.
    QPointer<TFM_PrintOrder> prn = new TFM_PrintOrder(QStringLiteral("PRN_ENVCLIST"), this);
    // The print window gets the very dataset shown in the grid, not a copy. Data, title and extra
    // line must all be set before exec, which returns only when the window closes.
    prn->TQ_Print = TQ_ClientFind;
    prn->edtHeaderFont->setText(QStringLiteral("信封列表打印"));
    prn->Is_Items = {QStringLiteral("打印日期:") +
                     QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))};
    prn->exec();
}

} // namespace printing
