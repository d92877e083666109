#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace tolva {

class AppModel;
class ProgressIndicator;

// The bar under a setup's list: how many entries the setup's own list
// holds ("3 services"), "Reading this Mac…" while the model reads the
// developer tools, and the editor's actions at the end.
class ListBar : public QWidget {
    Q_OBJECT
public:
    // `noun` names one entry ("service", "extension", "package").
    ListBar(AppModel& model, const QString& noun, QWidget* parent = nullptr);

    // "1 service", "0 services", "12 services".
    static QString countText(int count, const QString& noun);

    int count() const { return m_count; }
    void setCount(int count);
    // Puts an action at the end, after the ones before; the bar takes it.
    void addAction(QWidget* action);

    QLabel* countLabel() const { return m_countLabel; }
    // Shown while the model reads this Mac.
    ProgressIndicator* readingIndicator() const { return m_reading; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    QPointer<AppModel> m_model;
    QString m_noun;
    int m_count = 0;
    QLabel* m_countLabel;
    ProgressIndicator* m_reading;
    QHBoxLayout* m_row;
};

} // namespace tolva
