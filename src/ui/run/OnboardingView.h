#pragma once

#include "app/AppModel.h"
#include "model/OnboardingStep.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tolva {

// The first-run assistant: a tools page that gets Homebrew, the Command Line
// Tools and mas, one page per onboarding step on which the user picks apps,
// and a review page from which the picks are installed. "Skip Setup" leaves it on any page; leaving it in any way calls
// `finish`, which is the window's to act on.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    OnboardingView(AppModel& model, QList<OnboardingStep> steps, std::function<void()> finish,
                   QWidget* parent = nullptr);

    // 0: tools; 1 to n: the steps; n + 1: review.
    int page() const { return m_page; }
    int pageCount() const { return static_cast<int>(m_steps.size()) + 2; }
    const QList<Item>& picks() const { return m_picks; }
    const QList<OnboardingStep>& steps() const { return m_steps; }

    void goBack();
    void goForward();
    // Picks the item, or drops it when picked.
    void togglePick(const Item& item);
    void removePick(const Item& item);
    // Ends the assistant, then installs the picks.
    void installPicks();

    QString headerTitle() const;
    QLabel* pickedCount() const { return m_pickedCount; }
    QPushButton* skipButton() const { return m_skip; }
    QPushButton* backButton() const { return m_back; }
    QPushButton* mainButton() const { return m_main; }
    QWidget* pageContent() const { return m_content; }

private:
    void showPage();
    void follow();
    void pressMain();
    QWidget* makePage();

    QPointer<AppModel> m_model;
    QList<OnboardingStep> m_steps;
    std::function<void()> m_finish;
    int m_page = 0;
    QList<Item> m_picks;

    QLabel* m_title;
    QLabel* m_pickedCount;
    QPushButton* m_skip;
    QVBoxLayout* m_pageSlot;
    QWidget* m_content = nullptr;
    QPushButton* m_back;
    QPushButton* m_main;
};

} // namespace tolva
