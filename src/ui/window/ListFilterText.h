#pragma once

#include <QObject>
#include <QString>

namespace tolva {

// The search text that the main window hands to the lists on screen: the
// field's text, as typed, while the current place filters its list, and
// empty elsewhere. The item list and the installed screen apply it.
class ListFilterText : public QObject {
    Q_OBJECT
public:
    explicit ListFilterText(QObject* parent = nullptr);

    const QString& text() const { return m_text; }
    // Notifies only when the text changes.
    void setText(const QString& text);

    // Gives `receiver` the text now and again on every change, for as long
    // as the receiver lives.
    template <typename Receiver>
    void applyTo(Receiver* receiver, void (Receiver::*setFilter)(const QString&)) const
    {
        (receiver->*setFilter)(m_text);
        connect(this, &ListFilterText::changed, receiver, setFilter);
    }

signals:
    void changed(const QString& text);

private:
    QString m_text;
};

} // namespace tolva
