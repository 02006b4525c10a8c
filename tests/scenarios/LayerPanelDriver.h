#pragma once
// The layers panel as the user works it: a layer's row clicked, a hidden layer shown by a double
// click on its picture.
#include "ScenarioKit.h"
#include "layers/VLLayers.h"
#include "layers/VLLayersFrame.h"
#include "platform/TreeGrid.h"

// The row of the layer focused; false when the panel has no row of that caption.
inline bool FocusLayer(TLayersFrame *frame, const QString &Caption)
{
    TTreeGrid *tree = frame->LayersVST;
    for (TTreeNode *n : tree->Nodes())
        if (tree->Text(n, 0) == Caption) {
            tree->SetFocusedNode(n);
            TScenario::Idle(20);
            return true;
        }
    return false;
}

// The layer focused and, when stored hidden, shown by a double click on its picture.
inline void ShowLayer(TScenario &sc, TLayersFrame *frame, int Id)
{
    TVLLayer *l = LayersManadger ? LayersManadger->GetLayerById(Id) : nullptr;
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(FocusLayer(frame, l->Caption())) << "the layer is not in the panel";
    TTreeGrid *tree = frame->LayersVST;
    if (sc.Server().Scalar(QStringLiteral("SELECT IsVisible FROM SchemLayers WHERE Id = %1").arg(Id)).toInt() == 0)
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->ImageRect(tree->FocusedNode(), 0).center());
    TScenario::Idle(50);
}
