#pragma once
// A schematic window inside a main window (no server), the objects manager with test element
// classes, the window's tool seams recording what reaches them, and every global put back.
#include "../model/ObjectModelTestKit.h"
#include "app/MainCForm.h"
#include "schemcore/SchemMessage.h"
#include "schematic/Schem.h"
#include "schematic/SchemHooks.h"
#include "schematic/SchemServices.h"
#include "schemcore/VLSchemState.h"
#include <QAction>
#include <QCoreApplication>
#include <QMouseEvent>

class SchemWindowFixture : public ObjectModelFixture
{
protected:
    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        SetScreenPixelsPerInch(96);
        fHooks = SchemHooks;
        SchemHooks = TSchemHooks{};
        MainHooks = TMainHooks{};
        InstallSchemServices();
        ParamSet = TParamSet{};
        ParamSet.Grid.StepX = ParamSet.Grid.StepY = 10;
        ParamSet.Grid.ShowLines = false;
        ParamSet.Bgnd.Schema = true;
        ParamSet.DefParams.dScale = 2;
        SchemState.Init();
        Main = std::make_unique<TMainCForm>();
        Main->resize(1000, 700);
        Main->show();
        Main->acNewWindowExecute();
        Form = TSchemForm::Active();
        ASSERT_NE(Form, nullptr);
        Settle();
    }
    void TearDown() override
    {
        Main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainHooks = TMainHooks{};
        SchemHooks = fHooks;
        ObjectModelFixture::TearDown();
    }
    void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // A mouse message of the drawing box, as the window handles it.
    void Send(unsigned Msg, unsigned Keys, int X, int Y)
    {
        TMessage m = TMessage::Make(Msg, Keys, X, Y);
        Form->MouseMessage(m);
    }
    // A mouse event of the platform on the drawing box.
    void Mouse(QEvent::Type Type, Qt::MouseButton Button, Qt::MouseButtons Held, QPoint At,
               Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        QMouseEvent e(Type, QPointF(At), Form->SBox->mapToGlobal(QPointF(At)), Button, Held, Mods);
        QCoreApplication::sendEvent(Form->SBox, &e);
    }
    void Key(QEvent::Type Type, int Key, Qt::KeyboardModifiers Mods = Qt::NoModifier, const QString &Text = {})
    {
        QKeyEvent e(Type, Key, Mods, Text);
        QCoreApplication::sendEvent(Form->SBox, &e);
    }
    QAction *MoveScreen() const { return Main->Action(QStringLiteral("acMoveScreen")); }

    std::unique_ptr<TMainCForm> Main;
    TSchemForm *Form = nullptr;

private:
    TSchemHooks fHooks;
};
