// A web page without a browser: it records what a window opens and answers reads with the
// body a test sets (nothing: the read fails).
#pragma once
#include "platform/ui/webpage.h"

#include <QStringList>
#include <QWidget>

class FakeWebPage : public WebPage {
public:
    explicit FakeWebPage(QWidget *parent) : WebPage(parent), m_view(new QWidget(parent)) {}
    QWidget *view() const override { return m_view; }
    void open(const QString &address) override { opened << address; }
    void readBody(std::function<void(std::optional<QString>)> done) override { done(body); }

    // The page changes its title to title and its body to newBody.
    void show(const QString &title, std::optional<QString> newBody)
    {
        body = std::move(newBody);
        emit titleChanged(title);
    }

    QStringList opened;
    std::optional<QString> body;

private:
    QWidget *m_view;
};
