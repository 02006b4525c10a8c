/*
 * Shows a notification report as a two-level tree with subscribers on top and their contacts
 * below. Each show event runs LoadOtchet, which reads the file belonging to Id into Otchet and
 * adds the nodes, so Id has to be set before the window is shown. The nodes hold packed indexes
 * into Otchet instead of pointers, and CellText turns them back into records for display, hints
 * and sorting. The tree and Otchet therefore have to change together.
 */
#include "analysis/damage/DispCallOtchetForm.h"
#include "platform/GridCompare.h"
#include "platform/TreeGrid.h"
#include "platform/core/TextError.h"
#include "platform/MessageBox.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "shell/dialogs/WaitForm.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A node's subscriber and contact (-1 for the subscriber's own node), packed in its data.
int AbonentOf(TTreeNode *N)
{
    // The upper bits hold the subscriber's index plus one, the low 16 bits the contact's index
    // plus one. Subscriber 2 with contact 0 is stored as 0x30001 and read back as 2 and 0. Empty
    // data gives -1 here.
    return int(reinterpret_cast<quintptr>(N->Data) >> 16) - 1;
}

int ContactOf(TTreeNode *N)
{
    // A low half of zero marks the subscriber's own node and gives -1. The packing holds up to
    // 65535 contacts per subscriber; one more would carry into the subscriber's bits.
    return int(reinterpret_cast<quintptr>(N->Data) & 0xFFFF) - 1;
}

} // namespace

TDispCallOtchetForm::TDispCallOtchetForm(QWidget *Owner) : QDialog(Owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("DispCallOtchetForm"));
    setWindowTitle(QStringLiteral("Отчет об оповещении"));
    resize(640, 420);
    auto *top = new QVBoxLayout(this);
    OtchetVST = new TTreeGrid(this);
    const Qt::Alignment centre = Qt::AlignCenter;
    OtchetVST->SetColumns({{QStringLiteral("Наименование"), 170, TGridColumnType::Text, centre},
                           {QStringLiteral("Телефон/почта"), 100, TGridColumnType::Text, centre},
                           {QStringLiteral("Время оповещения"), 170, TGridColumnType::Text, centre},
                           {QStringLiteral("Статус оповещения"), 100, TGridColumnType::Text, centre},
                           {QStringLiteral("Успешно"), 57, TGridColumnType::Text, centre}});
    OtchetVST->header()->setMinimumHeight(40);
    OtchetVST->setDragEnabled(false);
    OtchetVST->FirstSortOrder = Qt::DescendingOrder;
    OtchetVST->OnGetText = [this](TTreeNode *n, int col) { return CellText(n, col); };
    OtchetVST->OnGetHint = OtchetVST->OnGetText;
    OtchetVST->OnGetCellStyle = [this](TTreeNode *n, int, TTreeCellStyle &st) {
        st.TextColor = Qt::black;
        st.Underline = n == OtchetVST->FocusedNode();
    };
    OtchetVST->OnCompareNodes = [this](TTreeNode *a, TTreeNode *b, int col) {
        // Only the name column orders subscribers. In the other columns they count as equal, so a
        // click there compares contacts with contacts only.
        const bool contacts = ContactOf(a) >= 0 && ContactOf(b) >= 0;
        if (col > 0 && !contacts)
            return 0;
        return CompareStrValues(CellText(a, col), CellText(b, col));
    };
    OtchetVST->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(OtchetVST, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        QMenu m(this);
        m.addAction(QStringLiteral("Развернуть все"), this, [this] { OtchetVST->expandAll(); });
        m.addAction(QStringLiteral("Свернуть все"), this, [this] { OtchetVST->collapseAll(); });
        // For a scroll area the requested position is in viewport coordinates, so the viewport has
        // to map it. exec() blocks until the menu closes, which lets the menu live on the stack.
        m.exec(OtchetVST->viewport()->mapToGlobal(p));
    });
    top->addWidget(OtchetVST, 1);
    auto *bottom = new QHBoxLayout;
    ExportBtn = new QPushButton(QStringLiteral("Экспорт"), this);
    ExportBtn->setToolTip(QStringLiteral("Записать данные в файл формата MS Excel"));
    ExportBtn->setAutoDefault(false);
    bottom->addStretch();
    bottom->addWidget(ExportBtn);
    top->addLayout(bottom);
    connect(ExportBtn, &QPushButton::clicked, this, [this] { ExportVSTToExcel(OtchetVST, {0, 1, 2, 3, 4}, false, true); });
}

void TDispCallOtchetForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // Runs again whenever the window is shown, so a reused window picks up a changed Id and a
    // newer report.
    LoadOtchet();
}

void TDispCallOtchetForm::LoadOtchet()
{
    TWaitScope wait;
    // The nodes go before the records their indexes point to.
    OtchetVST->Clear();
    Otchet.Init();
    try {
        // A false result leaves the tree empty without a message; only a text error is reported to
        // the user.
        if (!Otchet.Load(GetCallOtchetFileName(Id)))
            return;
    } catch (const ETextError &e) {
        // Drops whatever was read before the failure, so that no partial report stays behind.
        Otchet.Init();
        ShowMessage(e.Text());
        return;
    }
    for (qsizetype a = 0; a < Otchet.abonents.size(); ++a) {
        // The low 16 bits stay zero here, which is how ContactOf recognises a subscriber.
        TTreeNode *n = OtchetVST->AddChild(nullptr, 0, reinterpret_cast<void *>(quintptr((a + 1) << 16)));
        for (qsizetype c = 0; c < Otchet.abonents[a].Contacts.size(); ++c)
            OtchetVST->AddChild(n, 0, reinterpret_cast<void *>(quintptr(((a + 1) << 16) | (c + 1))));
    }
}

QString TDispCallOtchetForm::CellText(TTreeNode *Node, int Column) const
{
    // A null node is treated like one without data: both end in the empty text below.
    const int a = Node ? AbonentOf(Node) : -1, c = Node ? ContactOf(Node) : -1;
    if (a < 0 || a >= Otchet.abonents.size())
        return QString();
    const TAbonentRec &r = Otchet.abonents[a];
    const auto yes = [](bool b) { return b ? QStringLiteral("ДА") : QStringLiteral("НЕТ"); };
    // A subscriber's own row fills just the name and the success column; the contact columns stay
    // blank.
    if (c < 0) {
        if (Column == 0)
            return r.Name;
        return Column == 4 ? yes(r.IsCalled) : QString();
    }
    if (c >= r.Contacts.size())
        return QString();
    const TCallContact &k = r.Contacts[c];
    switch (Column) {
    // Any type other than PHONE and SMS is shown as mail.
    case 0: return k.Tip == QStringLiteral("PHONE") ? QStringLiteral("телефон") : k.Tip == QStringLiteral("SMS") ? QStringLiteral("смс") : QStringLiteral("почта");
    case 1: return k.Value;
    case 2: return k.NotDT;
    case 3: return CallStatusText(k.NotStatus);
    // Only the exact text "YES" counts as success; an empty value shows as "НЕТ".
    case 4: return yes(k.NotSuccess == QStringLiteral("YES"));
    }
    return QString();
}
