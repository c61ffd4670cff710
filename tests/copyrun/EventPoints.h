#pragma once

#include "frmCopying.h"

#include <QCoreApplication>
#include <QEvent>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <vector>

// What the copy window shows each time the copy run lets pending events run.
// A posted event records the window and posts itself again; the event loop
// leaves events posted while it runs for its next pass, so each pass records
// once. Records from construction until destruction.
class EventPoints : public QObject {
public:
    struct Seen {
        int value = 0, maximum = 0;
        QStringList lines;
        QString caption;
        bool cancelEnabled = false;
        bool operator==(const Seen&) const = default;
    };

    explicit EventPoints(const frmCopying* form) : m_form(form) { post(); }

    std::vector<Seen> seen;

protected:
    bool event(QEvent* e) override {
        if (e->type() != Type)
            return QObject::event(e);
        Seen s{m_form->ProgressBar1->value(),
               m_form->ProgressBar1->maximum(),
               {},
               m_form->windowTitle(),
               m_form->cmdCancel->isEnabled()};
        for (int i = 0; i < m_form->ListCopied->count(); ++i)
            s.lines << m_form->ListCopied->item(i)->text();
        seen.push_back(s);
        post();
        return true;
    }

private:
    static constexpr QEvent::Type Type = static_cast<QEvent::Type>(QEvent::User + 713);
    void post() { QCoreApplication::postEvent(this, new QEvent(Type)); }
    const frmCopying* m_form;
};
