// The main window's service panel (topology analysis, extreme element, synchronisation, the
// server test call) and the help and service-desk commands.
#include "app/MainCForm.h"
#include "app/DataChecks.h"
#include "model/EdgeObject.h"
#include "model/PolyPixObject.h"
#include "schematic/Msg.h"
#include "schemcore/ModelMessages.h"
#include "platform/ClientDataSet.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "platform/MessageBox.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/SchemFormBase.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QUrl>

namespace {
// The position in this array is the Tag value of the button: 0 left, 1 right, 2 top, 3 bottom. The
// click handler passes the same number to GetEdgeElement, so reordering the captions would make
// the button name one side and show another.
const char *const kEdgeSides[] = {"Левый", "Правый", "Верхний", "Нижний"};

// The extreme-element button: a right-button release moves on to the next side.
class TEdgeButton : public QToolButton
{
public:
    using QToolButton::QToolButton;

protected:
    // A right-button release ends here and is not passed on; every other button goes to
    // QToolButton, which still emits clicked for the left one.
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::RightButton) {
            // The remainder keeps the Tag within the four captions: from 3 (bottom) the next value
            // is 4 % 4 = 0, the left side again.
            const int tag = (property("Tag").toInt() + 1) % 4;
            setProperty("Tag", tag);
            setText(QString::fromUtf8(kEdgeSides[tag]));
            return;
        }
        QToolButton::mouseReleaseEvent(e);
    }
};
} // namespace

// The service-desk command opens its address through this replaceable function; by default it
// hands the address to the desktop and returns whether that succeeded.
std::function<bool(const QUrl &Url)> TMainCForm::OpenUrl = [](const QUrl &Url) { return QDesktopServices::openUrl(Url); };

// Creates the buttons as children of DopFuncsPanel, so Qt deletes them with the panel. Call it
// once: it does not look for existing buttons, and a second call would create another set.
void TMainCForm::BuildDopFuncsPanel()
{
    DopFuncsPanel->setFixedHeight(26);
    auto *h = new QHBoxLayout(DopFuncsPanel);
    h->setContentsMargins(2, 1, 2, 1);
    h->setSpacing(2);
    // Names a button, sets its caption and appends it to the layout, so the order of the calls
    // below is the order on the panel.
    auto button = [&](QToolButton *b, const char *name, const QString &text) {
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        h->addWidget(b);
        return b;
    };
    // Left to right as the panel always had them.
    SpeedButton1 = button(new QToolButton(DopFuncsPanel), "SpeedButton1", QStringLiteral("топология"));
    LengthByGeoBtn = button(new QToolButton(DopFuncsPanel), "LengthByGeoBtn", QStringLiteral("Длины"));
    LengthByGeoBtn->setToolTip(QStringLiteral("Присвоить трубопроводам длины согласно схеме"));
    // A button without a caption or a command, never shown.
    QToolButton *empty = button(new QToolButton(DopFuncsPanel), "EmptyBtn", QString());
    empty->hide();
    GetEdgeElementButton = button(new TEdgeButton(DopFuncsPanel), "GetEdgeElementButton", QStringLiteral("Крайний"));
    // Tag 0 already means the left side, although the caption stays general until the first right
    // click, which moves on to 1, the right side.
    GetEdgeElementButton->setProperty("Tag", 0);
    GraphAnalysisBtn = button(new QToolButton(DopFuncsPanel), "GraphAnalysisBtn", QStringLiteral("Анализ графа"));
    // The import of the other drawing program's databases (installed by the exchange windows).
    QToolButton *impMarvost = button(new QToolButton(DopFuncsPanel), "ImpMarvostBtn", QStringLiteral("Имп Марвост"));
    // The hook is looked up at the click and not while the panel is built, so it may be installed
    // later. A missing entry gives an empty function and the click does nothing.
    connect(impMarvost, &QToolButton::clicked, this, [this] {
        RunShowingErrors([] {
            if (const auto open = MainHooks.Actions.value(QStringLiteral("ImpMarvostBtn")))
                open();
        });
    });
    SynhroButton = button(new QToolButton(DopFuncsPanel), "Button1", QStringLiteral("Синхро"));
    SynhroButton->setProperty("Tag", 0);
    testGraphBtn = button(new QToolButton(DopFuncsPanel), "testGraphBtn", QStringLiteral("Тест граф"));
    // The stretch takes the spare width, which keeps the buttons packed to the left.
    h->addStretch(1);
    // The commands that write pipes are shown to full editors only (ApplyAccessRules).
    SpeedButton1->hide();
    LengthByGeoBtn->hide();
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(LengthByGeoBtn, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { LengthByGeoBtnClick(); }); });
    connect(GraphAnalysisBtn, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { GraphAnalysisBtnClick(); }); });
    // The side is read at the click, after any right clicks have changed it. Without a found
    // element or an active schematic window nothing happens.
    connect(GetEdgeElementButton, &QToolButton::clicked, this, [this] {
        RunShowingErrors([this] {
            TSchemObject *o = ObjectsManadger->GetEdgeElement(GetEdgeElementButton->property("Tag").toInt());
            if (TSchemFormBase *f = GetActiveSchemForm(); o && f)
                f->ShowObject(o->Id(), int(o->ObjType()));
        });
    });
    connect(SynhroButton, &QToolButton::clicked, this, [this] { SynhroButtonClick(); });
    connect(testGraphBtn, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { testGraphBtnClick(); }); });
}

// Checks the pipes of the active network one after another and stops at the first that throws,
// keeping its name and the error text for the message after the loop.
void TMainCForm::SpeedButton1Click()
{
    if (ShowRequest(QStringLiteral("Анализ топологии. Продолжить?"))) {
        const int base = ObjectsManadger->ActiveNetwork.Base;
        // The network base selects the list to walk: 2 gives obHVSTruba, 3 gives obDrTruba, any
        // other value obTruba.
        const TObjType type = base == 2 ? obHVSTruba : base == 3 ? obDrTruba : obTruba;
        QString failedPipe, failure;
        ShowWait();
        if (TSchemObjectsArr *arr = ObjectsManadger->Objects(type)) {
            for (int i = 0; i < arr->Count(); ++i) {
                TSchemObject *o = (*arr)[i];
                // The try block is inside the loop so that the handler still knows which object
                // was being processed.
                try {
                    // The server is called for each object in the list, before the network test.
                    // If this call throws, the error is reported under the current object's name.
                    DM->AppServer(QStringLiteral("IamLive"));
                    if (o->IdNetwork() == ObjectsManadger->ActiveNetwork.Id)
                        if (auto *edge = dynamic_cast<TEdgeObject *>(o))
                            edge->CheckTopology();
                } catch (const std::exception &e) {
                    // An object without a caption is named by its id. The text is therefore never
                    // empty after a failure, and the test below can use it as the failure flag.
                    failedPipe = o->GetCaption().isEmpty() ? QString::number(o->Id()) : o->GetCaption();
                    failure = QString::fromUtf8(e.what());
                    break;
                }
            }
        }
        // Exceptions of the check were caught inside the loop, so the wait window closes and the
        // schematics are repainted before the error message is shown.
        HideWait();
        UpdateSchemWindows();
        if (!failedPipe.isEmpty()) {
            qWarning("topology analysis: %s", qPrintable(failure));
            ShowMessage(QStringLiteral("Ошибка анализа топологии трубопровода \"%1\":\n%2").arg(failedPipe, failure));
        }
    }
    ShowMessage(QStringLiteral("Анализ закончен!"));
}

namespace {

// The pipes of a network kind whose lengths come from the schematic.
} // namespace

void TMainCForm::LengthByGeoBtnClick()
{
    AssignLengthsFromSchematic();
}

void TMainCForm::GraphAnalysisBtnClick()
{
    GraphBoundaryReport();
}

// Tag 0 means stopped and 1 means running. It is changed only after StartSynhro or StopSynhro has
// returned, so a call that throws leaves button and action in the earlier state.
void TMainCForm::SynhroButtonClick()
{
    const bool start = SynhroButton->property("Tag").toInt() == 0;
    if (start)
        ObjectsManadger->StartSynhro();
    else
        ObjectsManadger->StopSynhro();
    SynhroButton->setProperty("Tag", start ? 1 : 0);
    // the switch of the action shows the same state
    Action(QStringLiteral("acSynhroSchem"))->setChecked(start);
}

void TMainCForm::testGraphBtnClick()
{
    // Local copies go into VarRef, so the shared ActiveIstok and CurrObjectId are not themselves
    // handed to the server call.
    int istok = ObjectsManadger->ActiveIstok.Id;
    int object = CurrObjectId;
    DM->AppServer(QStringLiteral("Synhro"), {VarRef(istok), VarRef(object), 0, 1000});
}

void TMainCForm::WireServiceActions()
{
    BuildDopFuncsPanel();
    WireAction(QStringLiteral("acMesgProblemUch"), [] { ProblemElementsReport(); });
    WireAction(QStringLiteral("acSelectProblemUch"), [this] {
        // The schematic windows are repainted also when the call fails.
        struct TRepaint
        {
            // Not owned. The guard must be created before SelectProblemPipes is called, as its
            // destructor does the repaint on leaving the handler.
            TMainCForm *form;
            ~TRepaint() { form->UpdateSchemWindows(); }
        } repaint{this};
        SelectProblemPipes();
    });
    WireAction(QStringLiteral("acGetUtochElems"), [] { MarkedElementsReport(); });
    WireAction(QStringLiteral("acSetKadastrs"), [] { AssignKadastrs(); });
    WireAction(QStringLiteral("acQuestShow"), [this] {
        // the help folder of the documents (FillHelpMenu)
        const QString path = QDir(QFileInfo(HelpFile).absolutePath()).filePath(QStringLiteral("VL_Questions.chm"));
        // The file is opened only if it exists; either failure shows the same message with the
        // full path that was tried.
        if (!QFileInfo::exists(path) || !OpenDocument(path))
            ShowMessage(QStringLiteral("Не удалось открыть документ справки:\n%1").arg(path));
    });
    WireAction(QStringLiteral("acDesk"), [this] {
        // Strict mode reports a malformed address as invalid, where Qt's default tolerant mode
        // would try to correct it.
        const QUrl url(DeskUrl, QUrl::StrictMode);
        // The tests run from left to right, so OpenUrl receives only a valid, non-empty address.
        if (DeskUrl.isEmpty() || !url.isValid() || !OpenUrl(url))
            ShowMessage(QStringLiteral("Не удалось открыть страницу службы поддержки:\n%1").arg(DeskUrl));
    });
}
