/*
 * Runs the print window: it loads the stored settings and column layout of one print type, lets
 * the user change them, and sends the rows to a preview, a printer, a PDF or a workbook. The
 * controls hold the working settings, and ReadControls and WriteControls carry them to and from
 * PrintSettings. MakeJob gathers settings, layout, order data and rows into one PrintJob, which
 * both RunPrint and the workbook export start from. An order's data is given through SetOrderInfo
 * before the window is shown or printed, since its lines are read once, at the first need.
 */
#include "printing/FM_PrintOrder.h"
#include "ui/GuardedConnect.h"

#include "core/Dialect.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/DatasetModel.h"
#include "printing/FM_PrnPack.h"
#include "printing/FM_PrnPrev.h"
#include "printing/WorkbookExport.h"
#include "ui/Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace printing {

namespace {

// Holds the replaceable function that supplies a printer. Being a static inside a function, it
// exists before its first use whatever the start-up order, and the returned reference lets
// SetPrinterChooser exchange it.
TFM_PrintOrder::PrinterChooser& Chooser() {
    // A direct print goes to the system's default printer without a question, as a clerk
    // printing after every save expects; only a machine with no printer set up asks where to
    // print (its dialog offers printing to a file).
    static TFM_PrintOrder::PrinterChooser chooser = [](QWidget* parent) -> std::unique_ptr<QPrinter> {
        const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
        if (!defaultPrinter.isNull())
            return std::make_unique<QPrinter>(defaultPrinter, QPrinter::HighResolution);
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        QPrintDialog dialog(printer.get(), parent);
        dialog.setWindowTitle(QStringLiteral("打印"));
        // A null printer means the user gave up; RunPrint then stops without an error message.
        if (dialog.exec() != QDialog::Accepted)
            return nullptr;
        return printer;
    };
    return chooser;
}

// The chosen entry's text itself is the setting, and the custom entry is compared by its text in
// UpdatePageSizeEdits and LoadStyle. Renaming an entry therefore breaks the match with values
// stored before.
const QStringList kPaperNames = {
    QStringLiteral("默认"),        QStringLiteral("A4"),        QStringLiteral("A4Small"),
    QStringLiteral("Legal"),       QStringLiteral("自定义"),    QStringLiteral("Letter"),
    QStringLiteral("LetterSmall"), QStringLiteral("Tabloid"),   QStringLiteral("Ledger"),
    QStringLiteral("Statement"),   QStringLiteral("Executive"), QStringLiteral("A3"),
    QStringLiteral("A5"),          QStringLiteral("B4"),        QStringLiteral("B5"),
    QStringLiteral("Folio"),       QStringLiteral("Quarto"),    QStringLiteral("qr10X14"),
    QStringLiteral("qr11X17"),     QStringLiteral("Note"),      QStringLiteral("Env9"),
    QStringLiteral("Env10"),       QStringLiteral("Env11"),     QStringLiteral("Env12"),
    QStringLiteral("Env14"),       QStringLiteral("CSheet"),    QStringLiteral("DSheet"),
    QStringLiteral("ESheet")};

// The 位置 column picks one of the three alignment words.
class AlignDelegate : public db::DatasetDelegate {
public:
    using db::DatasetDelegate::DatasetDelegate;
    // The list is not editable, so no other word can be entered. The first two words have to stay
    // equal to those AlignOf compares with when the detail band is built.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* combo = new QComboBox(parent);
        combo->addItems({QStringLiteral("居左"), QStringLiteral("居中"), QStringLiteral("居右")});
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* combo = static_cast<QComboBox*>(editor);
        // findText gives -1 for an empty or unknown word; the editor then shows the first choice
        // instead of a blank.
        combo->setCurrentIndex(std::max(0, combo->findText(index.data(Qt::EditRole).toString().trimmed())));
    }

protected:
    bool writeModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        return model->setData(index, static_cast<QComboBox*>(editor)->currentText());
    }
};

// Text missing from the list leaves a fixed combo on its present choice, while an editable one
// shows it as typed text without selecting an entry.
void SetCombo(QComboBox* combo, const QString& text) {
    const int i = combo->findText(text);
    if (i >= 0)
        combo->setCurrentIndex(i);
    else if (combo->isEditable())
        combo->setEditText(text);
}

// Maps an order's header table to the table of its lines. The empty result for other names tells
// LoadOrderLines that there is nothing to read.
QString LineTableOf(const QString& headerTable) {
    const QString t = headerTable.trimmed().toLower();
    if (t == u"wq_loading")
        return QStringLiteral("wq_loadmemo");
    if (t == u"wq_sell")
        return QStringLiteral("wq_sellmemo");
    if (t == u"wq_pay")
        return QStringLiteral("wq_paymemo");
    return {};
}

TFM_PrintOrder::FileChooser& FileChooserOf() {
    static TFM_PrintOrder::FileChooser chooser = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("选择文件"), QString(),
                                            QStringLiteral("xlsx文件 (*.xlsx)"));
    };
    return chooser;
}

} // namespace

// Hands back the function in force until now, so a caller can put it back afterwards.
TFM_PrintOrder::FileChooser TFM_PrintOrder::SetFileChooser(FileChooser chooser) {
    FileChooser previous = FileChooserOf();
    FileChooserOf() = std::move(chooser);
    return previous;
}

TFM_PrintOrder::PrinterChooser TFM_PrintOrder::SetPrinterChooser(PrinterChooser chooser) {
    PrinterChooser previous = Chooser();
    Chooser() = std::move(chooser);
    return previous;
}

// The controls have to exist before FormCreate, which writes the loaded settings into them. The
// window deletes itself on closing, so it has to be created with new and not used after close().
TFM_PrintOrder::TFM_PrintOrder(const QString& type, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FM_PrintOrder"));
    setWindowTitle(QStringLiteral("打印窗体"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Starts on the window's own order lines, so the pointer is valid before a caller or
    // LoadOrderLines chooses the rows.
    TQ_Print = &TQ_OrderLines;
    BuildControls();
    FormCreate(type);
}

TFM_PrintOrder::~TFM_PrintOrder() = default;

void TFM_PrintOrder::BuildControls() {
    auto* root = new QHBoxLayout(this);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->verticalHeader()->hide();
    DBGrid1->setMinimumWidth(360);
    model_ = new db::DatasetModel(&TQ_PrnItems, this);
    // The order matters: item_align is column 3 here, and the alignment editor below is attached
    // by that number.
    model_->setVisibleFields({QStringLiteral("seq_no"), QStringLiteral("item_name"),
                              QStringLiteral("item_len"), QStringLiteral("item_align")});
    model_->setCaption(QStringLiteral("seq_no"), QStringLiteral("序号"));
    model_->setCaption(QStringLiteral("item_name"), QStringLiteral("栏目"));
    model_->setCaption(QStringLiteral("item_len"), QStringLiteral("宽度"));
    model_->setCaption(QStringLiteral("item_align"), QStringLiteral("位置"));
    model_->bindView(DBGrid1);
    DBGrid1->setItemDelegateForColumn(3, new AlignDelegate(DBGrid1));
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    auto* left = new QVBoxLayout;
    left->addWidget(DBGrid1, 1);
    left->addWidget(new QLabel(QStringLiteral("各项均可以调整修改(宽度单位:毫米)"), this));
    root->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    root->addLayout(right);

    // Creates a box, stores it in the member passed by reference and returns it for use inside
    // addWidget. The validator limits characters, not form: "1.2.3" can still be typed into a
    // decimal box, so the text has to be checked again when it is used as a number.
    auto edit = [this](QLineEdit*& e, const char* name, bool decimal) {
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setValidator(new QRegularExpressionValidator(
            QRegularExpression(decimal ? QStringLiteral("[0-9.\\-]*") : QStringLiteral("[0-9]*")), e));
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
        e->setMaximumWidth(e->minimumWidth() + 20);
        e->installEventFilter(this);
        return e;
    };
    auto* page = new QGroupBox(QStringLiteral("页面"), this);
    auto* pg = new QGridLayout(page);
    cb_PageType = new QComboBox(this);
    cb_PageType->setObjectName(QStringLiteral("cb_PageType"));
    cb_PageType->addItems(kPaperNames);
    pg->addWidget(new QLabel(QStringLiteral("页面大小:"), this), 0, 0);
    pg->addWidget(cb_PageType, 0, 1);
    pg->addWidget(new QLabel(QStringLiteral("页长"), this), 0, 2);
    pg->addWidget(edit(Et_PageLen, "Et_PageLen", false), 0, 3);
    pg->addWidget(new QLabel(QStringLiteral("页宽"), this), 0, 4);
    pg->addWidget(edit(Et_PageWidth, "Et_PageWidth", false), 0, 5);
    pg->addWidget(new QLabel(QStringLiteral("左边距"), this), 1, 0);
    pg->addWidget(edit(Et_LeftWidth, "Et_LeftWidth", false), 1, 1);
    pg->addWidget(new QLabel(QStringLiteral("右边距"), this), 1, 2);
    pg->addWidget(edit(Et_RightWidth, "Et_RightWidth", false), 1, 3);
    pg->addWidget(new QLabel(QStringLiteral("页头"), this), 2, 0);
    pg->addWidget(edit(Et_HeadLen, "Et_HeadLen", false), 2, 1);
    pg->addWidget(new QLabel(QStringLiteral("页尾"), this), 2, 2);
    pg->addWidget(edit(Et_PageFoot, "Et_PageFoot", false), 2, 3);
    pg->addWidget(new QLabel(QStringLiteral("行距"), this), 3, 0);
    pg->addWidget(edit(Et_LineLen, "Et_LineLen", true), 3, 1);
    pg->addWidget(new QLabel(QStringLiteral("横线粗度"), this), 3, 2);
    pg->addWidget(edit(et_LineHeight, "et_LineHeight", true), 3, 3);
    pg->addWidget(new QLabel(QStringLiteral("页码左边距"), this), 4, 0);
    pg->addWidget(edit(Et_PageNumLeft, "Et_PageNumLeft", false), 4, 1);
    lbl_SecColPos = new QLabel(QStringLiteral("第二列起始位置"), this);
    pg->addWidget(lbl_SecColPos, 4, 2);
    pg->addWidget(edit(Et_SecColPos, "Et_SecColPos", false), 4, 3);
    right->addWidget(page);
    // Connected after the list is filled, so adding the paper names does not set off the handler.
    ui::connectGuarded(cb_PageType, &QComboBox::currentIndexChanged, this, [this] { cb_PageTypeChange(); });

    auto box = [this](QCheckBox*& c, const char* name, const QString& caption) {
        c = new QCheckBox(caption, this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    auto* content = new QGroupBox(QStringLiteral("内容"), this);
    auto* cg = new QGridLayout(content);
    cg->addWidget(box(cbx_PrnDirect, "cbx_PrnDirect", QStringLiteral("横向打印")), 0, 0);
    cg->addWidget(box(cbx_FootFixPos, "cbx_FootFixPos", QStringLiteral("末页尾注固定")), 0, 1);
    cg->addWidget(box(cbx_PrnTitle, "cbx_PrnTitle", QStringLiteral("打印题头")), 0, 2);
    cg->addWidget(box(cbx_PrnLine, "cbx_PrnLine", QStringLiteral("打印横线")), 1, 0);
    cg->addWidget(box(cbx_MutiColumn, "cbx_MutiColumn", QStringLiteral("单头分两列")), 1, 1);
    cg->addWidget(box(cbx_PrnAccountInfo, "cbx_PrnAccountInfo", QStringLiteral("本店帐号信息")), 1, 2);
    cg->addWidget(box(cbx_SaveSelfInfo, "cbx_SaveSelfInfo", QStringLiteral("导出本店信息")), 2, 0);
    cg->addWidget(box(cbx_NotAddr, "cbx_NotAddr", QStringLiteral("不打地址电话")), 2, 1);
    cg->addWidget(box(cbx_SaleSmall, "cbx_SaleSmall", QStringLiteral("零售小票")), 2, 2);
    cg->addWidget(box(cbx_ProcLine, "cbx_ProcLine", QStringLiteral("名称折行处理")), 3, 0);
    cg->addWidget(new QLabel(QStringLiteral("名称折行长度(汉字)"), this), 4, 0);
    cg->addWidget(edit(Et_LineMaxLen, "Et_LineMaxLen", false), 4, 1);
    cg->addWidget(new QLabel(QStringLiteral("备注/其它信息折行长度(0不折行)"), this), 5, 0, 1, 2);
    cg->addWidget(edit(Et_RemarkMaxLen, "Et_RemarkMaxLen", false), 5, 2);
    cb_printType = new QComboBox(this);
    cb_printType->setObjectName(QStringLiteral("cb_printType"));
    cb_printType->addItems({QStringLiteral("标准单"), QStringLiteral("详细地址单"),
                            QStringLiteral("帐务地址单"), QStringLiteral("简易地址单")});
    cg->addWidget(new QLabel(QStringLiteral("类型："), this), 6, 0);
    cg->addWidget(cb_printType, 6, 1);
    // Stays disabled unless FormCreate finds an order print type.
    cbx_SaleSmall->setEnabled(false);
    // clicked comes from the user alone. The setChecked calls in FormCreate and WriteControls do
    // not emit it, so loading settings never switches the style through this handler.
    ui::connectGuarded(cbx_SaleSmall, &QCheckBox::clicked, this, [this] { cbx_SaleSmallClick(); });
    right->addWidget(content);

    auto* title = new QGroupBox(QStringLiteral("题头与字体"), this);
    auto* tg = new QGridLayout(title);
    cbx_title = new QComboBox(this); // holds the own store's name; typing does nothing
    cbx_title->setObjectName(QStringLiteral("cbx_title"));
    cbx_title->hide();
    edtHeaderFont = new QLineEdit(this);
    edtHeaderFont->setObjectName(QStringLiteral("edtHeaderFont"));
    edtHeaderFont->installEventFilter(this);
    Et_FontTest = new QLineEdit(QStringLiteral("打印字样"), this);
    Et_FontTest->setObjectName(QStringLiteral("Et_FontTest"));
    Et_FontTest->installEventFilter(this);
    cb_FontSel = new QComboBox(this);
    cb_FontSel->setObjectName(QStringLiteral("cb_FontSel"));
    cb_FontSel->addItems({QStringLiteral("打印字体"), QStringLiteral("题头字体")});
    btnHeaderFont = new QPushButton(QStringLiteral("选择字体"), this);
    btnHeaderFont->setObjectName(QStringLiteral("btnHeaderFont"));
    ui::connectGuarded(btnHeaderFont, &QPushButton::clicked, this, [this] { btnHeaderFontClick(); });
    tg->addWidget(new QLabel(QStringLiteral("单名称"), this), 0, 0);
    tg->addWidget(edtHeaderFont, 0, 1, 1, 2);
    tg->addWidget(Et_FontTest, 1, 0);
    tg->addWidget(cb_FontSel, 1, 1);
    tg->addWidget(btnHeaderFont, 1, 2);
    right->addWidget(title);

    auto* style = new QGroupBox(QStringLiteral("样式"), this);
    auto* sg = new QHBoxLayout(style);
    cbx_ModeSel = new QComboBox(this);
    cbx_ModeSel->setObjectName(QStringLiteral("cbx_ModeSel"));
    // Editable, so that the name of a new style can be typed before it is saved.
    cbx_ModeSel->setEditable(true);
    cbx_ModeSel->setMinimumWidth(140);
    Btn_ModeSave = new QPushButton(QStringLiteral("&F样式保存"), this);
    Btn_ModeDel = new QPushButton(QStringLiteral("&E样式删除"), this);
    sg->addWidget(cbx_ModeSel, 1);
    sg->addWidget(Btn_ModeSave);
    sg->addWidget(Btn_ModeDel);
    // activated is emitted for a choice by the user, not for setCurrentIndex; code that selects a
    // style has to call LoadStyle itself.
    ui::connectGuarded(cbx_ModeSel, &QComboBox::activated, this, [this] { cbx_ModeSelClick(); });
    ui::connectGuarded(Btn_ModeSave, &QPushButton::clicked, this, [this] { Btn_ModeSaveClick(); });
    ui::connectGuarded(Btn_ModeDel, &QPushButton::clicked, this, [this] { Btn_ModeDelClick(); });
    right->addWidget(style);

    auto* buttons = new QHBoxLayout;
    Btn_PrnPrev = new QPushButton(QStringLiteral("&W打印预览"), this);
    Btn_NewPrint = new QPushButton(QStringLiteral("&P直接打印"), this);
    Btn_setDefault = new QPushButton(QStringLiteral("&D设为默认"), this);
    Btn_quit = new QPushButton(QStringLiteral("&O返回"), this);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // one of these instead of the print button.
    for (QPushButton* b : {Btn_ModeSave, Btn_ModeDel, Btn_PrnPrev, Btn_setDefault, Btn_quit, btnHeaderFont})
        b->setAutoDefault(false);
    Btn_NewPrint->setAutoDefault(true); // Enter on it prints at once
    buttons->addWidget(Btn_PrnPrev);
    buttons->addWidget(Btn_NewPrint);
    buttons->addWidget(Btn_setDefault);
    buttons->addWidget(Btn_quit);
    right->addLayout(buttons);

    auto* file = new QGroupBox(QStringLiteral("存为文件"), this);
    auto* fg = new QGridLayout(file);
    Et_PathFile = new QLineEdit(this);
    Et_PathFile->setObjectName(QStringLiteral("Et_PathFile"));
    // Every export writes this workbook format; the type list shows just it.
    fg->addWidget(new QLabel(QStringLiteral("制表文件07版"), this), 0, 0);
    fg->addWidget(Et_PathFile, 0, 1, 1, 3);
    Btn_SelFile = new QPushButton(QStringLiteral("选择文件"), this);
    Btn_SaveFile = new QPushButton(QStringLiteral("存为文件"), this);
    Btn_OpenDirc = new QPushButton(QStringLiteral("打开文件夹"), this);
    Btn_PrnPack = new QPushButton(QStringLiteral("打包单"), this);
    Btn_PrnPack->hide();
    for (QPushButton* b : {Btn_SelFile, Btn_SaveFile, Btn_OpenDirc, Btn_PrnPack})
        b->setAutoDefault(false);
    fg->addWidget(Btn_SelFile, 1, 1);
    fg->addWidget(Btn_SaveFile, 1, 2);
    fg->addWidget(Btn_OpenDirc, 1, 3);
    // Under the column list: the settings alone already take most of a 768-pixel screen's height.
    left->addWidget(file);
    right->addStretch();
    ui::connectGuarded(Btn_SelFile, &QPushButton::clicked, this, [this] { Btn_SelFileClick(); });
    ui::connectGuarded(Btn_SaveFile, &QPushButton::clicked, this, [this] { Btn_SaveFileClick(); });
    ui::connectGuarded(Btn_OpenDirc, &QPushButton::clicked, this, [this] { Btn_OpenDircClick(); });
    ui::connectGuarded(Btn_PrnPack, &QPushButton::clicked, this, [this] { Btn_PrnPackClick(); });
    ui::connectGuarded(Btn_PrnPrev, &QPushButton::clicked, this, [this] { Btn_PrnPrevClick(); });
    ui::connectGuarded(Btn_NewPrint, &QPushButton::clicked, this, [this] { Btn_NewPrintClick(); });
    ui::connectGuarded(Btn_setDefault, &QPushButton::clicked, this, [this] { Btn_setDefaultClick(); });
    ui::connectGuarded(Btn_quit, &QPushButton::clicked, this, [this] { Btn_quitClick(); });
}

bool TFM_PrintOrder::eventFilter(QObject* watched, QEvent* event) {
    // Enter in a box moves on to the next control.
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            // Swallowed on purpose: QLineEdit passes Enter on to the dialog, which would press its
            // default button and start printing from a settings box.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Prepares the window for one print type in a fixed order: settings into the controls, then the
// changes special to the type, then the style list and layout, and last the ticket or operator's
// style, which builds on all of these.
void TFM_PrintOrder::FormCreate(const QString& type) {
    core::RunState& g = core::G();
    Is_Type = type;
    Is_Add_Query = g.Gs_PrnAddQuery;
    // The extra condition is handed over through global state and serves one window. Clearing it
    // keeps the next print window from inheriting it.
    g.Gs_PrnAddQuery.clear();
    Is_Operator = g.Gs_Operator;
    // With "0" the window reads no order lines itself; SetOrderInfo can change this to "1".
    Is_QueryB = QStringLiteral("0");
    Is_TableName.clear();
    Is_StoreNo.clear();
    Is_OrderNo.clear();
    Is_Ctype.clear();
    Is_MemberNo.clear();

    PrintSettings s;
    LoadRegistrySettings(s);
    // Works on the same structure after the registry values, so it has the last word on a field
    // that both set.
    LoadConfigSettings(s);
    Is_PrnType = LayoutNameOf(Is_Type);
    Ib_PrnOrder = IsOrderPrintType(Is_Type);
    WriteControls(s);

    // The title list holds the own store's name alone.
    QString selfName;
    // The own company's record is used when it is already open, which saves a query; otherwise the
    // name is read for the current store.
    if (core::WQdata && core::WQdata->TQ_Corp.isOpen())
        selfName = core::WQdata->TQ_Corp.asString(QStringLiteral("name")).trimmed();
    else
        selfName =
            core::MainDb()
                .scalar(QStringLiteral("select name from wq_client where store_no=:store_no and ctype='U'"),
                        {{QStringLiteral("store_no"), g.Gs_StoreNo}})
                .toString()
                .trimmed();
    cbx_title->addItem(selfName);
    cbx_title->setCurrentIndex(0);

    // For this type two controls change their meaning: the check box chooses two columns for the
    // whole list and the number is the gap between them, as RunPrint passes them to setColumns.
    // This has to follow WriteControls, which would overwrite the gap of 4.
    if (Is_PrnType == u"PRN_ENVCLIST") {
        cbx_MutiColumn->setText(QStringLiteral("分两列打印"));
        lbl_SecColPos->setText(QStringLiteral("列间距"));
        Et_SecColPos->setText(QStringLiteral("4"));
    }

    FillStyleList();
    // Remembers which layout the grid holds. The style box cannot tell, because its text can be
    // edited without loading anything.
    Is_LayoutShown = Is_PrnType;
    OpenLayout(TQ_PrnItems, Is_PrnType, Is_Add_Query);

    if (Ib_PrnOrder) {
        cbx_SaleSmall->setEnabled(true);
        // The ticket switch wins over the operator's default style. Its font is loaded here by
        // hand, as setChecked does not run the click handler.
        if (LoadTicketSwitch(Is_Type)) {
            cbx_SaleSmall->setChecked(true);
            bodyFont_ = LoadBodyFont(true);
            Et_FontTest->setFont(PrintFont(bodyFont_));
        } else {
            cbx_SaleSmall->setChecked(false);
            const QString style = LoadOperatorDefaultStyle(g.Gs_OperatorId).trimmed();
            // The standard layout is already open at this point, so an empty or standard default
            // needs no further loading.
            if (!style.isEmpty() && style != kStandardStyle) {
                // LoadStyle takes the name from the combo, so the style is selected first; when it
                // has no layout for this print type, the selection goes back to the standard
                // style.
                SelectStyle(style);
                if (LayoutExists(style + Is_PrnType))
                    LoadStyle();
                else
                    SelectStyle(kStandardStyle);
            }
        }
    }
}

void TFM_PrintOrder::FillStyleList() {
    cbx_ModeSel->clear();
    cbx_ModeSel->addItems(StyleNames(Is_PrnType));
    cbx_ModeSel->setCurrentIndex(0);
}

void TFM_PrintOrder::SelectStyle(const QString& name) {
    SetCombo(cbx_ModeSel, name);
}

// Collects the window's present state without checking it; numbers stay as typed text. A new
// setting has to be added here and in WriteControls, or it will be lost between the window and the
// stored settings.
PrintSettings TFM_PrintOrder::ReadControls() const {
    PrintSettings s;
    s.PageType = cb_PageType->currentText();
    s.PageLen = Et_PageLen->text();
    s.PageWidth = Et_PageWidth->text();
    s.LeftWidth = Et_LeftWidth->text();
    s.RightWidth = Et_RightWidth->text();
    s.HeadLen = Et_HeadLen->text();
    s.PageFoot = Et_PageFoot->text();
    s.LineLen = Et_LineLen->text();
    s.PageNumLeft = Et_PageNumLeft->text();
    s.SecColPos = Et_SecColPos->text();
    // An empty combo reports index -1, which is recorded as 0.
    s.TitleNo = QString::number(std::max(0, cbx_title->currentIndex()));
    s.PrnDirect = cbx_PrnDirect->isChecked();
    s.FootFixPos = cbx_FootFixPos->isChecked();
    s.LineHeight = et_LineHeight->text();
    s.FormatType = cb_printType->currentText();
    // The fonts come from the two members, not from the sample boxes, which merely display them.
    s.TitleFont = titleFont_;
    s.BodyFont = bodyFont_;
    s.PrnTitle = cbx_PrnTitle->isChecked();
    s.PrnLine = cbx_PrnLine->isChecked();
    s.MutiColumn = cbx_MutiColumn->isChecked();
    s.PrnAccountInfo = cbx_PrnAccountInfo->isChecked();
    s.SaveSelfInfo = cbx_SaveSelfInfo->isChecked();
    s.ProcLine = cbx_ProcLine->isChecked();
    s.LineMaxLen = Et_LineMaxLen->text();
    s.RemarkMaxLen = Et_RemarkMaxLen->text();
    s.NotAddr = cbx_NotAddr->isChecked();
    s.SaleSmall = cbx_SaleSmall->isChecked();
    return s;
}

// The counterpart of ReadControls, except that the title index is not written back. A paper or
// form name unknown to its list leaves that combo as it was.
void TFM_PrintOrder::WriteControls(const PrintSettings& s) {
    SetCombo(cb_PageType, s.PageType);
    Et_PageLen->setText(s.PageLen);
    Et_PageWidth->setText(s.PageWidth);
    Et_LeftWidth->setText(s.LeftWidth);
    Et_RightWidth->setText(s.RightWidth);
    Et_HeadLen->setText(s.HeadLen);
    Et_PageFoot->setText(s.PageFoot);
    Et_LineLen->setText(s.LineLen);
    Et_PageNumLeft->setText(s.PageNumLeft);
    Et_SecColPos->setText(s.SecColPos);
    cbx_PrnDirect->setChecked(s.PrnDirect);
    cbx_FootFixPos->setChecked(s.FootFixPos);
    et_LineHeight->setText(s.LineHeight);
    SetCombo(cb_printType, s.FormatType);
    titleFont_ = s.TitleFont;
    bodyFont_ = s.BodyFont;
    edtHeaderFont->setFont(PrintFont(titleFont_));
    Et_FontTest->setFont(PrintFont(bodyFont_));
    cbx_PrnTitle->setChecked(s.PrnTitle);
    cbx_PrnLine->setChecked(s.PrnLine);
    cbx_MutiColumn->setChecked(s.MutiColumn);
    cbx_PrnAccountInfo->setChecked(s.PrnAccountInfo);
    cbx_SaveSelfInfo->setChecked(s.SaveSelfInfo);
    cbx_ProcLine->setChecked(s.ProcLine);
    Et_LineMaxLen->setText(s.LineMaxLen);
    Et_RemarkMaxLen->setText(s.RemarkMaxLen);
    cbx_NotAddr->setChecked(s.NotAddr);
    cbx_SaleSmall->setChecked(s.SaleSmall);
    // Called directly because the combo emits no change signal when the stored paper equals the
    // one already selected.
    UpdatePageSizeEdits();
}

// Length and width can be typed for the custom paper alone; for other papers the boxes keep their
// text but are disabled.
void TFM_PrintOrder::UpdatePageSizeEdits() {
    const bool custom = cb_PageType->currentText() == u"自定义";
    Et_PageLen->setEnabled(custom);
    Et_PageWidth->setEnabled(custom);
}

// Just records the order; its lines are read by FormShow or MakeJob. Call it before the first of
// these when Ps_QueryB is "1", because linesLoaded_ then holds back a second query.
void TFM_PrintOrder::SetOrderInfo(const QString& Ps_TableName, const QString& Ps_StoreNO,
                                  const QString& Ps_OrderNO, const QString& Ps_Ctype,
                                  const QString& Ps_QueryB, const QString& Ps_Operator,
                                  const QString& Ps_ClientClass, const QString& Ps_SaleMan) {
    Is_TableName = Ps_TableName;
    Is_StoreNo = Ps_StoreNO;
    Is_OrderNo = Ps_OrderNO;
    Is_Ctype = Ps_Ctype;
    Is_QueryB = Ps_QueryB;
    Is_Operator = Ps_Operator;
    Is_FFMan = Ps_SaleMan;
    // An empty class keeps the store name that FormCreate put into the title list.
    if (!Ps_ClientClass.isEmpty())
        SetSelfName(Ps_ClientClass);
}

// Show events can come more than once, for example when a minimised window is restored;
// linesLoaded_ keeps FormShow from querying again.
void TFM_PrintOrder::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFM_PrintOrder::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The event is sent on losing activation as well as on gaining it; isActiveWindow picks out
    // the second case.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

// The default file name follows the title and the day each time the window comes back (after a
// preview too), except when it comes back from its own file dialog with the name just chosen.
void TFM_PrintOrder::FormActivate() {
    if (keepPathOnActivation_) {
        // The flag holds for one activation, after which the default name is filled in again.
        keepPathOnActivation_ = false;
        return;
    }
    Et_PathFile->setText(DefaultExportPath(edtHeaderFont->text(), QDate::currentDate()));
}

void TFM_PrintOrder::Btn_SelFileClick() {
    // Set before the dialog opens, since the activation it answers may arrive while the dialog is
    // closing. It covers a cancelled choice too, which leaves the path untouched.
    keepPathOnActivation_ = true;
    QString name = FileChooserOf()(this);
    if (name.isEmpty())
        return;
    // Only the last part of the path is looked at, so a dot in a folder name does not count.
    // "list" becomes "list.xlsx", while "list.old" is left alone.
    if (!QFileInfo(name).fileName().contains(u'.'))
        name += QStringLiteral(".xlsx");
    Et_PathFile->setText(name);
}

void TFM_PrintOrder::Btn_OpenDircClick() {
    const QString path = Et_PathFile->text().trimmed();
    if (path.isEmpty())
        return;
    // Opens the folder that holds the file, so the file itself need not exist yet.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

// Writes the same job a print would start from, without RunPrint's default margins and text
// folding. It returns true after writing, and false for an empty path or an input error, which is
// shown.
bool TFM_PrintOrder::Btn_SaveFileClick() {
    const QString path = Et_PathFile->text().trimmed();
    if (path.isEmpty()) {
        ui::ShowMessage(QStringLiteral("文件名不能为空"));
        return false;
    }
    PrintJob job = MakeJob();
    // Without an order the store of the current session is used.
    ExportPartner partner{Is_StoreNo.isEmpty() ? core::G().Gs_StoreNo : Is_StoreNo, {}};
    // The partner is taken from the row the dataset stands on; with no rows or no client_id field
    // the id stays unset.
    if (TQ_Print && TQ_Print->isOpen() && !TQ_Print->isEmpty() &&
        TQ_Print->hasField(QStringLiteral("client_id")))
        partner.clientId = TQ_Print->value(QStringLiteral("client_id"));
    setEnabled(false);
    try {
        ExportWorkbook(job, path, partner, core::G().Gs_Operator);
    } catch (const PrintInputError& e) {
        setEnabled(true);
        ui::ShowMessage(e.text());
        return false;
    }
    setEnabled(true);
    ui::ShowMessage(QStringLiteral("文件保存完毕!"));
    return true;
}

void TFM_PrintOrder::Btn_PrnPackClick() {
    if (!TQ_Print)
        return;
    // A child of this window, so it is deleted together with it at the latest.
    auto* pack = new TFM_PrnPack(this);
    pack->SetSource(*TQ_Print);
    pack->show();
}

void TFM_PrintOrder::FormShow() {
    if (Is_QueryB == u"1" && !linesLoaded_)
        LoadOrderLines();
}

// Reads the lines of the order named by SetOrderInfo and makes them the print rows. For a header
// table without a known line table it returns early, leaving TQ_Print as it is and linesLoaded_
// unset.
void TFM_PrintOrder::LoadOrderLines() {
    const QString lineTable = LineTableOf(Is_TableName);
    if (lineTable.isEmpty())
        return;
    QString sql;
    if (lineTable == u"wq_paymemo") {
        // Voucher lines carry no books.
        sql =
            QStringLiteral("select a.* from wq_paymemo a where a.store_no=:store_no and a.order_no=:order_no"
                           " order by a.seq_no");
    } else {
        // The book is joined as everywhere else: on the order's store too when book ids are per
        // store, so that no line prints once per store.
        sql =
            core::AppendBookInfoJoin(
                QStringLiteral(
                    "select a.tempnumber,a.originnumber,a.seq_no seq_no_old,b.id,b.name lib_bookname,b.price "
                    "lib_price,b.self_class,b.self_no,b.author,b.publish_date,b.media,b.pub_time,b.issue_no,"
                    "b.seq_no pub_no,b.discount sell_discount,b.in_discount,a.book_id,a.publish,a.isbn,"
                    "a.book_name,a.price,a.money_m,a.money_s,a.price*a.discount "
                    "discount_price,a.pack,a.pack_num,"
                    "a.lib_no,a.lib_no lib_no_old,a.seq_no,a.book_num,a.discount,a.discount discount_old,"
                    "a.lib_position,a.in_mode,a.add_mesg,a.resp_no,a.money_s-a.exch_rate "
                    "exch_rate,a.store_no,"
                    "a.order_no,a.sts,a.sts_time,a.trans_flag,a.trans_time,a.sts uptprice_sts,a.remark,"
                    "a.client_id,a.ctype from ") +
                lineTable + QStringLiteral(" a ")) +
            QStringLiteral(" a.store_no=:store_no and a.order_no=:order_no");
        // 0 and 1 keep the order's own line sequence, 2 sorts by the book's class and number. With
        // another value no sorting is requested and the database decides the sequence.
        const int type = core::G().PRN_ORDERTYPE;
        if (type == 0 || type == 1)
            sql += QStringLiteral(" order by a.seq_no");
        else if (type == 2)
            sql += QStringLiteral(" order by b.self_class,b.self_no");
    }
    TQ_OrderLines.close();
    TQ_OrderLines.setSql(sql);
    // Store and order number are bound as parameters, so quotes in a number cannot alter the
    // statement.
    TQ_OrderLines.setParam(QStringLiteral("store_no"), Is_StoreNo);
    TQ_OrderLines.setParam(QStringLiteral("order_no"), Is_OrderNo);
    TQ_OrderLines.open();
    // A caller may have pointed this at another dataset; the order's own lines replace it.
    TQ_Print = &TQ_OrderLines;
    linesLoaded_ = true;
}

// Gathers all that a print or an export needs. The lines are loaded here too, because PrintToPdf
// can be called on a window that was never shown.
PrintJob TFM_PrintOrder::MakeJob() {
    if (Is_QueryB == u"1" && !linesLoaded_)
        LoadOrderLines();
    // A cell still being edited in the grid is posted first, so that its new width or alignment
    // takes part in this print.
    if (TQ_PrnItems.state() == db::Dataset::State::Edit || TQ_PrnItems.state() == db::Dataset::State::Insert)
        TQ_PrnItems.post();
    PrintJob job;
    job.Is_Type = Is_Type;
    job.Is_PrnType = Is_PrnType;
    job.Ib_PrnOrder = Ib_PrnOrder;
    job.Is_TableName = Is_TableName;
    job.Is_StoreNo = Is_StoreNo;
    job.Is_OrderNo = Is_OrderNo;
    job.Is_Ctype = Is_Ctype;
    job.Is_Operator = Is_Operator;
    job.Is_FFMan = Is_FFMan;
    job.Is_MemberNo = Is_MemberNo;
    job.Is_Items = Is_Items;
    job.StyleName = cbx_ModeSel->currentText().trimmed();
    job.HeaderTitle = edtHeaderFont->text();
    job.SelfName = cbx_title->currentText();
    job.Settings = ReadControls();
    job.Layout = VisibleItems(TQ_PrnItems);
    // With no dataset the job goes on with a default-constructed table.
    if (TQ_Print)
        job.Rows = PrintTable::fromDataset(*TQ_Print);
    return job;
}

// Common path of preview, printer and PDF: fill empty boxes, fix the resolution, collect the job,
// build the page, lay it out twice, then output. It returns false when no printer was chosen or an
// input is wrong, and in both cases nothing is printed.
bool TFM_PrintOrder::RunPrint(Output output, const QString& pdfPath) {
    // Empty boxes print with these values (they differ from the stored defaults on purpose).
    auto fill = [](QLineEdit* e, const char* value) {
        if (e->text().trimmed().isEmpty())
            e->setText(QString::fromLatin1(value));
    };
    // The values go into the boxes themselves, so the user sees them and ReadControls picks them
    // up. This has to happen before MakeJob.
    fill(Et_HeadLen, "5");
    fill(Et_LeftWidth, "5");
    fill(Et_PageFoot, "12");
    fill(Et_LineLen, "0.3");

    std::unique_ptr<QPrinter> printer;
    // Used for PDF, which has no printer to ask; the other two outputs replace it with their
    // printer's resolution.
    double dpi = 1200;
    if (output == Output::Printer) {
        // The printer is chosen before the page exists, because text heights on the page are
        // measured at its resolution.
        printer = Chooser()(this);
        if (!printer)
            return false;
        dpi = printer->resolution();
    } else if (output == Output::Preview) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        dpi = printer->resolution();
    }

    PrintJob job = MakeJob();
    LoadTailMemo(job);
    Is_TailMemo = job.Is_TailMemo;
    Is_TailAdd = job.Is_TailAdd;
    TFM_PrnPrev page(dpi);
    try {
        // Folding comes before the page is built, so that the layout works with the folded texts.
        WrapLongFields(job);
        BuildPrintPage(job, page);
        // The envelope list is built like other pages and then stripped of its foot texts and foot
        // line, so this has to follow BuildPrintPage.
        if (Is_PrnType == u"PRN_ENVCLIST") {
            if (cbx_MutiColumn->isChecked())
                page.QuickRep1.setColumns(2, BoxNumber(Et_SecColPos->text(), QStringLiteral("列间距"), true));
            else
                page.QuickRep1.setColumns(1, 0);
            for (const ReportItemPtr& item :
                 {page.QRL_PageFoot, page.QRL_JXMark, page.QRL_TailMemo, page.QRL_PageCount})
                item->text.clear();
            // Made a plain label, so that the cleared text counts and no expression is evaluated
            // in its place.
            page.QRExpr1->kind = ReportItem::Kind::Label;
            page.QRExpr1->text.clear();
            page.QRS_FootLine->width = 0;
        }
        // The first pass finds the number of pages, which the footer text and the choice of bands
        // below depend on.
        const int count = page.Prepare();
        // A ticket changes its bands at once and shows no page total.
        if (Ib_PrnOrder && job.Settings.SaleSmall) {
            page.ChangeBand();
        } else {
            i_PageCount = count;
            page.FMP_SetPageCount(count, job.Settings.FootFixPos);
            // With three pages this reads "/ 3".
            if (Is_PrnType != u"PRN_ENVCLIST")
                page.QRL_PageCount->text = QStringLiteral("/ ") + QString::number(count);
            // When the footer is not fixed to the page end, a single page gets the changed bands
            // as well.
            if (!job.Settings.FootFixPos && count == 1)
                page.ChangeBand();
        }
        // Second pass, since the page total and the bands may have changed after the first one.
        page.Prepare();
    } catch (const PrintInputError& e) {
        ui::ShowError(e.text());
        return false;
    }
    switch (output) {
    case Output::Preview:
        page.Preview(*printer, this);
        break;
    case Output::Printer:
        // Paper and margins have to be set before painting starts on the printer.
        page.SetupPrinter(*printer);
        page.Render(*printer, true);
        break;
    case Output::Pdf:
        page.PrintToPdf(pdfPath);
        break;
    }
    return true;
}

void TFM_PrintOrder::Btn_PrnPrevClick() {
    RunPrint(Output::Preview);
}

void TFM_PrintOrder::Btn_NewPrintClick() {
    IB_DirectPrn = true;
    // A cancelled or failed print returns false and the window stays open with its settings, ready
    // for another try.
    const bool printed = RunPrint(Output::Printer);
    IB_DirectPrn = false;
    if (printed)
        close(); // frees the window; callers hold it through a QPointer
}

bool TFM_PrintOrder::PrintToPdf(const QString& path) {
    return RunPrint(Output::Pdf, path);
}

void TFM_PrintOrder::Btn_quitClick() {
    close();
}

// Stores the grid's column layout first, in a transaction of its own call, and then the settings
// together with the order type, title, style and operator they belong to.
void TFM_PrintOrder::Btn_setDefaultClick() {
    // Posts a half-finished cell edit, so that it is among the changes written below.
    if (TQ_PrnItems.state() == db::Dataset::State::Edit || TQ_PrnItems.state() == db::Dataset::State::Insert)
        TQ_PrnItems.post();
    db::ApplyUpdatesInTransaction({&TQ_PrnItems});
    PrintSettings s = ReadControls();
    StoreContext c;
    c.printType = Is_Type;
    c.ctype = Is_Ctype;
    c.orderPrint = Ib_PrnOrder;
    c.title = edtHeaderFont->text();
    c.styleName = cbx_ModeSel->currentText().trimmed();
    c.operatorId = core::G().Gs_OperatorId;
    StorePrintSettings(s, c);
    WriteControls(s);
}

void TFM_PrintOrder::cbx_ModeSelClick() {
    LoadStyle();
}

// Applies the style named in the combo: its switches and paper go to the controls and its columns
// to the grid. Callers that change the style select it first and then call this.
void TFM_PrintOrder::LoadStyle() {
    const QString style = cbx_ModeSel->currentText().trimmed();
    const StyleSwitches sw = LoadStyleSwitches(style, Is_PrnType);
    cbx_PrnTitle->setChecked(true);
    cbx_NotAddr->setChecked(sw.noAddress);
    cbx_PrnDirect->setChecked(sw.landscape);
    SetCombo(cb_PageType, sw.paper);
    // A style's own length and width matter for custom paper alone; otherwise the boxes keep their
    // earlier text.
    if (sw.paper == u"自定义") {
        Et_PageLen->setText(sw.length);
        Et_PageWidth->setText(sw.width);
    }
    UpdatePageSizeEdits();
    // The standard style's layout is stored under the bare type name, any other under style plus
    // type: "小票样式" with PRN_ENVCLIST gives "小票样式PRN_ENVCLIST".
    Is_LayoutShown = style == kStandardStyle ? Is_PrnType : style + Is_PrnType;
    OpenLayout(TQ_PrnItems, Is_LayoutShown);
}

void TFM_PrintOrder::Btn_ModeSaveClick() {
    StyleSwitches sw;
    sw.landscape = cbx_PrnDirect->isChecked();
    sw.printTitle = cbx_PrnTitle->isChecked();
    sw.noAddress = cbx_NotAddr->isChecked();
    sw.paper = cb_PageType->currentText();
    sw.length = Et_PageLen->text();
    sw.width = Et_PageWidth->text();
    const QString style = cbx_ModeSel->currentText().trimmed();
    // The name of the layout in the grid is passed beside the style's name, since a freshly typed
    // name differs from what is shown. The name joins the list just when a style was created and
    // is not there yet, which avoids a double entry.
    if (SaveStyle(TQ_PrnItems, Is_LayoutShown, style, Is_PrnType, sw) == StyleSaveResult::Created &&
        cbx_ModeSel->findText(style) < 0)
        cbx_ModeSel->addItem(style);
}

void TFM_PrintOrder::Btn_ModeDelClick() {
    const QString style = cbx_ModeSel->currentText().trimmed();
    // Without a deletion the list, the grid and the controls stay as they are.
    if (!DeleteStyle(style, Is_PrnType))
        return;
    // A typed name that is not the chosen entry leaves the list as it is.
    const int i = cbx_ModeSel->currentIndex();
    if (i >= 0 && cbx_ModeSel->itemText(i).trimmed() == style)
        cbx_ModeSel->removeItem(i);
    // The grid may still show the deleted style's columns, so the standard layout is loaded in
    // their place.
    SelectStyle(kStandardStyle);
    LoadStyle();
}

// Ticking loads the ticket font and, for sales and stock-in, also a style. Unticking brings back
// the normal font alone and leaves the style selected.
void TFM_PrintOrder::cbx_SaleSmallClick() {
    if (cbx_SaleSmall->isChecked()) {
        bodyFont_ = LoadBodyFont(true);
        Et_FontTest->setFont(PrintFont(bodyFont_));
        if (Is_Type == u"SELL" || Is_Type == u"IN") {
            const QString ticket = QStringLiteral("小票样式");
            // The ticket style is looked up by this exact name, the same one the message below
            // asks the user to save.
            if (LayoutExists(ticket + Is_PrnType)) {
                // The style list is not editable by SelectStyle, so a missing name is added first
                // to be selected as a real entry.
                if (cbx_ModeSel->findText(ticket) < 0)
                    cbx_ModeSel->addItem(ticket);
                SelectStyle(ticket);
                LoadStyle();
            } else {
                SelectStyle(kStandardStyle);
                LoadStyle();
                ui::ShowMessage(QStringLiteral("请最好保存一个名为'小票样式'的样式以方便使用"));
            }
        }
    } else {
        bodyFont_ = LoadBodyFont(false);
        Et_FontTest->setFont(PrintFont(bodyFont_));
    }
}

void TFM_PrintOrder::btnHeaderFontClick() {
    const bool titleFont = cb_FontSel->currentText() == u"题头字体";
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, PrintFont(titleFont ? titleFont_ : bodyFont_), this,
                                              QStringLiteral("选择字体"));
    // Cancelling keeps both fonts as they were.
    if (!ok)
        return;
    if (titleFont) {
        // The sample box is set from the stored choice, not from the dialog's font, so it shows
        // what printing will use.
        titleFont_ = ChoiceOfFont(chosen);
        edtHeaderFont->setFont(PrintFont(titleFont_));
    } else {
        bodyFont_ = ChoiceOfFont(chosen);
        Et_FontTest->setFont(PrintFont(bodyFont_));
    }
}

} // namespace printing
