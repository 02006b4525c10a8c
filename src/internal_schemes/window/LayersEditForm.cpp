#include "internal_schemes/window/LayersEditForm.h"
#include "internal_schemes/model/GostSchemeObject.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QBoxLayout>
#include <QPainter>
#include <QPushButton>

QIcon LayersImage(int Index)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.2));
    switch (Index) {
    case 0: // an open padlock
        p.drawArc(QRectF(4, 1, 7, 8), 0, 180 * 16);
        p.drawLine(QPointF(11, 5), QPointF(11, 7));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 7.5, 11, 7));
        break;
    case 1: // a closed padlock
        p.drawArc(QRectF(4, 2, 8, 9), 0, 180 * 16);
        p.setBrush(QColor(0xC0, 0x80, 0x00));
        p.drawRect(QRectF(2.5, 7.5, 11, 7));
        break;
    case 2: // an open eye
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(1, 4, 14, 8));
        p.setBrush(QColor(0x20, 0x60, 0xC0));
        p.drawEllipse(QRectF(5.5, 5.5, 5, 5));
        break;
    default: // a crossed eye
        p.drawEllipse(QRectF(1, 4, 14, 8));
        p.setPen(QPen(Qt::red, 1.6));
        p.drawLine(QPointF(2, 14), QPointF(14, 2));
        break;
    }
    return QIcon(pm);
}

namespace {

enum : int { colName, colVisible, colLock };

} // namespace

TGostLayersEditForm::TGostLayersEditForm(QWidget *AOwner, TGostLayerManager *_LM) : QDialog(AOwner), fLayerManager(_LM)
{
    setWindowTitle(QStringLiteral("Слои"));
    auto *root = new QVBoxLayout(this);
    LayersVST = new TTreeGrid(this);
    LayersVST->HeaderSorting = false;
    LayersVST->SetColumns({{QStringLiteral("Наименование"), 300, TGridColumnType::Text, Qt::AlignLeft | Qt::AlignVCenter, true},
                           {QStringLiteral("Видим."), 50, TGridColumnType::Text, Qt::AlignCenter, false},
                           {QStringLiteral("Блок."), 50, TGridColumnType::Text, Qt::AlignCenter, false}});
    LayersVST->OnGetImage = [this](TTreeNode *n, int c) -> QIcon {
        const TGostLayer *l = fLayerManager->GetRefById(n->Id);
        if (!l)
            return {};
        if (c == colVisible)
            return LayersImage(l->Visible() ? 2 : 3);
        if (c == colLock)
            return LayersImage(l->Lock() ? 1 : 0);
        return {};
    };
    LayersVST->OnNewText = [this](TTreeNode *n, int c, const QString &text) {
        if (c != colName || text.trimmed().isEmpty())
            return;
        if (fLayerManager->UpdateLayer(n->Id, text.trimmed()))
            LayersVST->SetValue(n, colName, text.trimmed());
    };
    LayersVST->OnDblClick = [this](const TTreeHitInfo &hit) {
        if (hit.Node)
            ToggleCell(hit.Node, hit.Column);
    };
    root->addWidget(LayersVST);
    auto *buttons = new QHBoxLayout;
    NewLayerBtn = new QPushButton(QStringLiteral("Добавить"), this);
    NewLayerBtn->setToolTip(QStringLiteral("Добавить новый слой"));
    DelLayerSb = new QPushButton(QStringLiteral("Удалить"), this);
    DelLayerSb->setToolTip(QStringLiteral("Удалить текущий слой"));
    buttons->addWidget(NewLayerBtn);
    buttons->addWidget(DelLayerSb);
    buttons->addStretch();
    root->addLayout(buttons);
    connect(NewLayerBtn, &QPushButton::clicked, this, &TGostLayersEditForm::NewLayerBtnClick);
    connect(DelLayerSb, &QPushButton::clicked, this, &TGostLayersEditForm::DelLayerSbClick);
    resize(460, 300);
    LoadLayers();
}

void TGostLayersEditForm::LoadLayers()
{
    ShowWait();
    LayersVST->BeginUpdate();
    try {
        LayersVST->Clear();
        TClientDataSet &ds = DM->cdsDop;
        int id = 0, tip = 0, net = 0;
        int obj = fLayerManager->Owner()->IdObject();
        DM->AppServerThenOpen(QStringLiteral("ElemsSchems"),
                              {VarRef(id), VarRef(obj), VarRef(net), fLayerManager->Owner()->IdSchem(), VarRef(tip), 10}, {&ds});
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const int layerId = ds.FieldByName(u"Id").AsInteger();
            const QString cap = ds.FieldByName(u"Caption").AsString();
            if (TGostLayer *l = fLayerManager->GetRefById(layerId)) {
                if (l->Caption() != cap)
                    l->SetCaption(cap);
            } else {
                fLayerManager->InsertLayer(layerId, cap);
            }
            TTreeNode *n = LayersVST->AddChild(nullptr, layerId);
            LayersVST->SetValue(n, colName, cap);
        }
        ds.Close();
    } catch (...) {
        LayersVST->EndUpdate();
        HideWait();
        throw;
    }
    LayersVST->EndUpdate();
    HideWait();
}

bool TGostLayersEditForm::UploadLayers()
{
    if (fLayerManager->Current())
        return false;
    if (fLayerManager->Length() > 0)
        fLayerManager->SetCurrent(fLayerManager->GetRefByIndex(0));
    return true;
}

void TGostLayersEditForm::NewLayerBtnClick()
{
    const QString cap = QStringLiteral("Новый слой");
    const int id = fLayerManager->AddLayer(cap);
    if (id <= 0)
        return;
    TTreeNode *n = LayersVST->AddChild(nullptr, id);
    LayersVST->SetValue(n, colName, cap);
    LayersVST->SetFocusedNode(n);
}

void TGostLayersEditForm::DelLayerSbClick()
{
    if (LayersVST->TopCount() < 2) {
        ShowMessage(QStringLiteral("Нельзя удалить единственный слой!"));
        return;
    }
    TTreeNode *n = LayersVST->FocusedNode();
    if (!n)
        return;
    if (!ShowRequest(QStringLiteral("Удаление слоя \"%1\"! Продолжить?").arg(LayersVST->Text(n, colName))))
        return;
    if (fLayerManager->DeleteLayer(n->Id))
        LoadLayers();
}

void TGostLayersEditForm::ToggleCell(TTreeNode *Node, int Column)
{
    TGostLayer *l = fLayerManager->GetRefById(Node->Id);
    if (!l)
        return;
    if (Column == colVisible)
        l->SetVisible(!l->Visible());
    else if (Column == colLock)
        l->SetLock(!l->Lock());
    LayersVST->InvalidateNode(Node);
}
