// What the officials' terminals' side (the LAN data server window and the cloud polling) may
// use of result entry while its window is loaded: the round and heat shown under which list,
// the reload of that heat, the server indicator and the window's Enabled. One link exists
// while the window is loaded; the holder gives none otherwise.
#pragma once
#include <QString>
#include <QtGlobal>

class ResultEntryLink {
public:
    virtual ~ResultEntryLink() = default;
    virtual QString gerID() const = 0;
    virtual int sgID() const = 0;
    virtual QString optCJt() const = 0;
    // Reloads the heat shown.
    virtual void cpXZ_Change() = 0;
    // The server indicator (NetStateGIF): on line, and enabled.
    virtual void setServerOnLine(bool on) = 0;
    virtual void setServerIndicatorEnabled(bool enabled) = 0;
    // The window is disabled while results sent by terminals are written.
    virtual void setWindowEnabled(bool enabled) = 0;
};

// Whether results delivered for a heat are those result entry shows in its review list, so
// that it must reload them: the list is "未编", the round is gerID and the heat sgID.
bool deliveryShownBy(const ResultEntryLink &link, qint64 gerID, int sgID);

// The program's one holder of the link, owned by the shell and handed to the data server.
class ResultEntryLinks {
public:
    ResultEntryLink *current() const { return m_current; }
    void attach(ResultEntryLink *link) { m_current = link; }
    void detach(ResultEntryLink *link)
    {
        if (m_current == link)
            m_current = nullptr;
    }
    // After results of a heat were written: result entry reloads the heat when it shows it
    // in its review list. true when it did.
    bool delivered(qint64 gerID, int sgID);

private:
    ResultEntryLink *m_current = nullptr;
};
