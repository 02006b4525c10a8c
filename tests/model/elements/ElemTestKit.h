#pragma once
// The element classes of the networks over the object model's fixture: the classes registered
// (and unregistered before the manager goes), captions kept by a test caption object, the
// windows the elements ask for recorded, an offscreen picture to draw on, colours made distinct.
#include "../PolyTestKit.h"
#include "model/ElemPic.h"
#include "schemcore/VLColors.h"
#include "model/elements/ElemSupport.h"
#include "model/elements/PointElems.h"
#include <QImage>
#include <QPainter>

// Every type the element classes serve.
inline const std::vector<TObjType> &ElemTypes()
{
    static const std::vector<TObjType> t{obTKam, obUsel, obZad, obRegul, obShaiba, obPeremuchka, obPozhGidr, obSchetchik,
                                         obDrKolodec, obDrSeeWell, obEL_Opora, obEL_Mufta, obEL_VRU, obEL_ComApparat,
                                         obBackKlapan, obRegulDH, obSymbol, obGeoLab, obKadastr};
    return t;
}

// Sets a colour of a group by its key.
inline void SetKeyColor(ColorGroups g, const QString &Key, TColor C)
{
    for (TParColor &p : ColorsTable[g].ColorsArr)
        if (p.LogName == Key)
            p.Color = C;
}

// A picture of 300 x 300 white pixels with a painter and a view on it.
struct TPicture
{
    explicit TPicture(double Scale = 1, TObjPaintMode Mode = opmScreen) : Image(300, 300, QImage::Format_RGB32)
    {
        Image.fill(Qt::white);
        Painter = std::make_unique<QPainter>(&Image);
        View.Cnv = Painter.get();
        View.dScale = Scale;
        View.PaintMode = Mode;
        View.ClipR = {0, 0, 300, 300};
    }
    // The colour at a pixel as the program's number ($BBGGRR); the painter is finished first.
    int At(int X, int Y)
    {
        if (Painter && Painter->isActive())
            Painter->end();
        const QColor c = Image.pixelColor(X, Y);
        return c.red() | (c.green() << 8) | (c.blue() << 16);
    }
    QImage Image;
    std::unique_ptr<QPainter> Painter;
    TSchemViewParams View;
};

class ElemsFixture : public PolyFixture
{
protected:
    void SetUp() override
    {
        PolyFixture::SetUp();
        FillColorsTable();
        fWindows = ElemWindowLinks;
        InstallPointElems();
        ElemWindowLinks.AddCaption = [](TSchemObject *, TSOTextStyle *) { return new TTestCaption; };
        SchemObjectLinks.DeleteCaption = [](TSchemObject *Parent) { delete Parent->CapObj; };
        ElemWindowLinks.ShowResult = [this](const QString &Form, int Id, const QString &Cap) {
            Shown << QStringLiteral("%1 %2 %3").arg(Form).arg(Id).arg(Cap);
        };
        Man().ActiveNetwork.Id = 1;
        Man().ActiveNetwork.Base = nbHeating;
        Man().ActiveKontur.Id = 1;
        ParamSet.ShowSelection = true;
    }
    void TearDown() override
    {
        for (TObjType t : ElemTypes())
            ObjTypes()[t].SetElemClass(nullptr);
        ElemWindowLinks = fWindows;
        FillColorsTable();
        PolyFixture::TearDown();
    }

    // A new element of the type's class: id, contour 1, network 1, placed at (X, Y), ready.
    template <class T = TSchemObject>
    T *New(TObjType Type, int Id = 1, double X = 100, double Y = 100)
    {
        TSchemObject *o = ObjTypes()[Type].ObjectsArr->Add(-1);
        o->SetId(Id);
        o->SetIdKontur(1);
        o->SetIdNetwork(1);
        o->SetPosition({X, Y});
        o->SetIsReady(true);
        return dynamic_cast<T *>(o);
    }

    QStringList Shown;

private:
    TElemWindowLinks fWindows;
};
