#pragma once
// The peer of a tree grid's refresh in the benchmarks: the grid's rows and texts taken once, then
// put into a QStandardItemModel under a plain QTreeView and drawn.
#include "platform/TreeGrid.h"
#include <QHash>
#include <QStandardItemModel>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <vector>

struct TTreePeer
{
    struct TRowTexts
    {
        int Parent;
        QStringList Texts;
    };
    std::vector<TRowTexts> Rows;
    QStringList Captions;

    explicit TTreePeer(const TTreeGrid &g)
    {
        QHash<TTreeNode *, int> index;
        for (TTreeNode *n : g.Nodes()) {
            QStringList texts;
            for (int c = 0; c < g.ColumnCount(); ++c)
                texts << g.Text(n, c);
            index.insert(n, int(Rows.size()));
            Rows.push_back({n->Parent() ? index.value(n->Parent()) : -1, texts});
        }
        for (int c = 0; c < g.ColumnCount(); ++c)
            Captions << g.Column(c).Caption;
    }

    // A new model of the rows set on the view, which is drawn once.
    void FillAndDraw(QTreeView &view) const
    {
        auto *model = new QStandardItemModel(&view);
        model->setHorizontalHeaderLabels(Captions);
        std::vector<QStandardItem *> firsts(Rows.size());
        for (size_t i = 0; i < Rows.size(); ++i) {
            QList<QStandardItem *> items;
            for (const QString &t : Rows[i].Texts)
                items << new QStandardItem(t);
            firsts[i] = items.first();
            (Rows[i].Parent < 0 ? model->invisibleRootItem() : firsts[size_t(Rows[i].Parent)])->appendRow(items);
        }
        QAbstractItemModel *old = view.model();
        view.setModel(model);
        if (old && old != model)
            delete old;
        benchmark::DoNotOptimize(view.grab());
    }
};
