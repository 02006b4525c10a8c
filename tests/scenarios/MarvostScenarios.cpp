// The import from the other drawing program as a user meets it: the service panel (shown by the
// service switch) -> "Имп Марвост", the increment typed, then "Слои", "Подложка" and "Надписи"
// against the sample databases of the server's folder.
#include "ScenarioKit.h"
#include "MarvostFixture.h"
#include "ModalDriver.h"
#include "TypeText.h"
#include "app/MainCForm.h"
#include "exchange/forms/ImportMarvost.h"
#include "model/SchemObjectsArr.h"
#include "schemcore/ModelMessages.h"
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>

namespace {
using Scenario = TScenario;
} // namespace

// Runs an import from sample databases in a temporary folder and checks what it reports and what
// it writes. The folder, the server setting and the extra ini lines must be ready before
// StartAsDemo, which starts the program with them. One modal driver types the increment 500 and
// presses three import buttons while the form is open; messages and log lines are gathered and
// compared after it closes. The imported rows are then read from the database, while the loaded
// object arrays must keep their earlier counts.
TEST_F(Scenario, ImportLayersBackgroundAndTextsFromMarvost)
{
    QTemporaryDir folder;
    TMarvostFixture::Sample().Write(folder.path());
    // The function keeps a reference to folder, so the folder must live until the server has been
    // configured. QTemporaryDir removes it when the test ends.
    Tune = [&](ServerConfig &c) { c.marvostDir = folder.path(); };
    ExtraIni = "[Service]\nShowHiddenActions=1\n";
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    auto *button = form->DopFuncsPanel->findChild<QToolButton *>(QStringLiteral("ImpMarvostBtn"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Имп Марвост"));
    // Counted before the import, to show at the end that the arrays in memory did not change.
    const int loadedLines = ObjTypes()[obLine].ObjectsArr->Count();
    const int loadedTexts = ObjTypes()[obTxt].ObjectsArr->Count();
    QStringList lines;
    // The hook is global and the replacement refers to the local list lines. The old one is kept
    // and put back right after the form closes, so that no later call reaches a list that is gone.
    const auto keepLine = MessageLineHook;
    MessageLineHook = [&](const QString &t) { lines << t; };
    messages.clear();

    QStringList hints;
    ModalDriver drive([&](QWidget *w) {
        auto *f = qobject_cast<TImportMarvostForm *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Импорт из Марвост"));
        EXPECT_EQ(f->TwnEdit->text(), QStringLiteral("MV_NEW_Twn"));
        for (QToolButton *b : {f->AddrBtn, f->LayersBtn, f->PodlBtn, f->TextsBtn})
            hints << b->text() + QLatin1Char('=') + b->toolTip();
        // Selected first, so that 500 replaces the increment already in the field.
        f->IncEdit->selectAll();
        TypeText(f->IncEdit, QStringLiteral("500"));
        QTest::mouseClick(f->LayersBtn, Qt::LeftButton);
        QTest::mouseClick(f->PodlBtn, Qt::LeftButton);
        QTest::mouseClick(f->TextsBtn, Qt::LeftButton);
        // Ends the modal form; the click that opened it returns after this.
        f->close();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    MessageLineHook = keepLine;
    EXPECT_EQ(drive.seen, QByteArray("TImportMarvostForm"));
    EXPECT_FALSE(drive.timedOut);
    EXPECT_EQ(hints.join(QLatin1Char('|')), QStringLiteral("Адреса=Перенести адреса|Слои=Перенести слои|"
                                                           "Подложка=Перенести элементы подложки|Надписи=Перенести надписи"));
    EXPECT_EQ(messages, QStringList({QStringLiteral("Перенос слоев завершен. Перенесено слоев: 3"),
                                     QStringLiteral("Перенос элементов подложки завершен. Перенесено объектов: 3"),
                                     QStringLiteral("Перенос надписей завершен. Перенесено надписей: 4")}));
    // filter keeps the log lines that contain this text, so exactly one line must report object 6
    // as left out.
    EXPECT_EQ(lines.filter(QStringLiteral("объект 6 пропущен")).size(), 1) << lines.join(QLatin1Char('|')).toStdString();

    // the layers with the increment, the lines by the rules, drawn behind at USEORDER + 10000
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT group_concat(Id, ',') FROM (SELECT Id FROM SchemLayers WHERE IdObject = 1 AND Id > 500 ORDER BY Id)")).toString(),
              QStringLiteral("501,502,507"));
    // IdLayer > 500 keeps the imported rows apart from those of the demo data. The first entry,
    // 10003:501:1:0, is a polygon in layer 1 + 500 with order 3 + 10000 and network 0; the other
    // two are lines in layer 502.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT group_concat(zBuf || ':' || IdLayer || ':' || IsPolygon || ':' || IdNetwork, ',') FROM "
                                             "(SELECT * FROM Schem WHERE IdObject = 1 AND Tip = 6 AND IdLayer > 500 ORDER BY zBuf)"))
                  .toString(),
              QStringLiteral("10003:501:1:0,10005:502:0:0,10006:502:0:0"));
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT ColorBorder || ':' || Tol FROM Schem WHERE IdObject = 1 AND Tip = 6 AND IdLayer > 500 AND zBuf = 10005")).toString(),
              QStringLiteral("16711680:2.0"));
    // texts at their angles, in layer 7 + 500
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT group_concat(Cod || '=' || CAST(round(Angle) AS INTEGER) || '@' || IdLayer, '|') FROM "
                                             "(SELECT * FROM Schem WHERE IdObject = 1 AND Tip = 1000 AND IdLayer > 500 ORDER BY Id)"))
                  .toString(),
              QStringLiteral("ул. Ленина=0@507|45=45@507|90=90@507|-45=-45@507"));
    // stored only: the loaded schematic has not taken them
    EXPECT_EQ(ObjTypes()[obLine].ObjectsArr->Count(), loadedLines);
    // The rows are in the database, yet this count is the same as before the import.
    EXPECT_EQ(ObjTypes()[obTxt].ObjectsArr->Count(), loadedTexts);
}
