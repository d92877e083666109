#pragma once

#include "app/AppModel.h"
#include "model/OnboardingStep.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>

#include <functional>

class QLabel;

namespace tolva {

class AppTile;
class AppTileGrid;
class ProgressIndicator;

// One step of the assistant: its symbol, title and subtitle over a grid of
// its apps, which the user picks and unpicks by clicking. The picks are the
// assistant's: a click asks it to toggle the item, and it hands the page the
// new list. The apps wait for the catalogue.
class StepPage : public QScrollArea {
    Q_OBJECT
public:
    StepPage(AppModel& model, OnboardingStep step, QList<Item> picks, std::function<void(const Item&)> toggle,
             QWidget* parent = nullptr);

    const OnboardingStep& step() const { return m_step; }
    void setPicks(QList<Item> picks);

    // "Loading apps…" shows in place of the grid until the catalogue is ready.
    bool isLoading() const;
    ProgressIndicator* loadingIndicator() const { return m_loading; }
    AppTileGrid* grid() const { return m_grid; }
    QList<AppTile*> tiles() const;

private:
    void follow();

    QPointer<AppModel> m_model;
    OnboardingStep m_step;
    QList<Item> m_picks;
    std::function<void(const Item&)> m_toggle;
    ProgressIndicator* m_loading;
    AppTileGrid* m_grid;
};

} // namespace tolva
