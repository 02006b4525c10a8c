#pragma once
// Schematic windows rendering on workers in a test, as in the program, and a receiver of posted
// timer events that counts them and those that came while a window's render was in flight: events
// the window answered during a frame.
#include "platform/core/RenderGate.h"
#include "schematic/VLBaseSchem.h"
#include <QObject>
#include <QTimerEvent>

class TTimerProbe : public QObject
{
public:
    explicit TTimerProbe(const TVLBaseSchemForm *Form) : fForm(Form) {}
    int Handled = 0, WhileRendering = 0;

protected:
    void timerEvent(QTimerEvent *) override
    {
        ++Handled;
        if (fForm->Rendering())
            ++WhileRendering;
    }

private:
    const TVLBaseSchemForm *fForm;
};

// Renders on workers while it lives; the gate open again at the end.
struct TWorkerRenders
{
    TWorkerRenders() { TVLBaseSchemForm::RenderOnWorker = true; }
    ~TWorkerRenders()
    {
        TRenderGate::Instance().SetHeld(false);
        TVLBaseSchemForm::RenderOnWorker = false;
    }
    TWorkerRenders(const TWorkerRenders &) = delete;
    TWorkerRenders &operator=(const TWorkerRenders &) = delete;
};
