#pragma once
// The editor's log (LB_Log) as the collection sees it: one row per line.

#include "edid/core/ECViews.h"
#include "platform/gui/MessageList.h"

#include <QPointer>

class ECLogListWidget : public ECLogList {
public:
    explicit ECLogListWidget(platform::MessageList* list) : list_(list) {}

    int Count() const override { return list_ ? list_->count() : 0; }
    void AppendLine(const QString& line) override {
        if (list_) list_->AddLine(line);
    }
    void DeleteFirstLine() override {
        if (list_) list_->RemoveFirstLine();
    }
    void SelectLastLine() override {
        if (list_) list_->SetCurrentLine(list_->count() - 1);
    }

private:
    QPointer<platform::MessageList> list_;
};
