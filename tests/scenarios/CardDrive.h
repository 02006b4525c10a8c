#pragma once
// A user's hand on a card: a list's item chosen with the mouse, a modal window opened by a button
// click and driven while it is up, an edit typed over, a consumer's card opened from the schematic.
#include "ScenarioKit.h"
#include "ExternalTool.h"
#include "ModalDriver.h"
#include "TypeText.h"
#include "cards/consumer/PotrForm.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "print/PageOutput.h"
#include "print/report/VLReportPreview.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolBar>
#include <functional>

// Chooses a list's item with the mouse: the list dropped down, the item clicked.
inline bool ChooseWithMouse(QComboBox *Box, const QString &Text)
{
    const int target = Box->findText(Text);
    if (target < 0)
        return false;
    QTest::mouseClick(Box, Qt::LeftButton);
    QAbstractItemView *view = Box->view();
    if (!TScenario::Until([view] { return view->isVisible(); }))
        return false;
    // The list takes no release as quick as the press that opened it (a user's second click).
    TScenario::Idle(QApplication::doubleClickInterval() + 100);
    const QRect r = view->visualRect(Box->model()->index(target, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    TScenario::Until([view] { return !view->isVisible(); });
    return Box->currentIndex() == target;
}

// Clicks Button and drives the modal window of type T that comes up; false when none did.
template <class T>
bool DriveModal(QAbstractButton *Button, const std::function<void(T *)> &Drive)
{
    bool seen = false;
    ModalDriver driver([&](QWidget *w) {
        auto *t = dynamic_cast<T *>(w);
        if (!t) {
            w->close();
            return;
        }
        seen = true;
        Drive(t);
    });
    QTest::mouseClick(Button, Qt::LeftButton);
    return seen;
}

// A user's typing over an edit's whole text.
inline void TypeOverWithMouse(QLineEdit *Edit, const QString &Text)
{
    QTest::mouseClick(Edit, Qt::LeftButton);
    Edit->selectAll();
    TypeText(Edit, Text);
}

// The consumer card of the element whose caption holds Part, opened by a double click; none
// when no consumer's caption holds it or no card came up.
inline TPotrForm *ConsumerCardOf(TScenario &S, const QString &Part)
{
    TSchemObjectsArr *a = ObjectsManadger->Objects(obPotr);
    for (int i = 0; a && i < a->Count(); ++i)
        if ((*a)[i]->Caption().contains(Part)) {
            S.Bring((*a)[i]);
            S.DoubleClick(S.CentreOfElem((*a)[i]));
            TScenario::Idle(50);
            return dynamic_cast<TPotrForm *>(S.WindowCaptioned(QStringLiteral("Паспорт: Потребитель")));
        }
    return nullptr;
}

// A card's printout: "Распечатать" clicked, the preview's PDF saved and read back by pdftotext;
// empty when no preview came up or pdftotext is missing.
inline QString PrintedCardText(QAbstractButton *PrintBtn)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("Паспорт.pdf"));
    const TExportFileDialog savedDialog = ExportFileDialog;
    ExportFileDialog = [&](const QString &, const QString &) { return pdf; };
    {
        ModalDriver driver([](QWidget *w) {
            auto *f = qobject_cast<TReportPreviewForm *>(w);
            if (!f) {
                w->close();
                return;
            }
            auto *bar = f->findChild<QToolBar *>();
            QTest::mouseClick(bar->widgetForAction(f->Action(QStringLiteral("PDFbtn"))), Qt::LeftButton);
            f->close();
        });
        QTest::mouseClick(PrintBtn, Qt::LeftButton);
    }
    ExportFileDialog = savedDialog;
    const auto text = QFile::exists(pdf) ? RunExternalToolFull(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}) : std::nullopt;
    return text ? text->Out : QString();
}
