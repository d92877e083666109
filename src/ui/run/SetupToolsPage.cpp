/*
 * Builds the assistant's first page as a centred column with a welcome, a rounded card holding one
 * row per tool, and a note about Homebrew's installer. Each row's button calls one of the install
 * methods. follow() rebuilds every row's state from the model and the page's two flags. It runs at
 * construction, when the model reports a change to Homebrew or to whether it is installing,
 * whenever a flag changes, and when the application becomes active again and
 * refreshCommandLineTools checks the system for the Command Line Tools.
 */
#include "ui/run/SetupToolsPage.h"

#include "system/CommandLineToolsInstaller.h"
#include "ui/common/StartTask.h"
#include "ui/common/Style.h"
#include "ui/run/CentredColumn.h"
#include "ui/run/InstallCommandLineTools.h"
#include "ui/run/ToolRow.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tolva {
namespace {

// The column's width, handed to CentredColumn further down.
constexpr int columnWidth = style::points(560);

// The rounded card the tool rows sit on.
class ToolCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills the whole widget with a rounded rectangle of 12-point radius in style::fill(4, …) of
    // the palette. Antialiasing smooths the corners. The rows and dividers are children, so they
    // are drawn over this fill.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), style::points(12), style::points(12));
        painter.fillPath(shape, style::fill(4, palette()));
    }
};

// A divider that starts where the rows' texts start.
QWidget* indentedDivider(QWidget* parent)
{
    // The 56-point left margin is what indents the divider. The holder is parented to the card, so
    // the card owns it.
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(style::points(56), 0, 0, 0);
    layout->addWidget(style::divider(holder));
    return holder;
}

} // namespace

// The three rows start with no parent and are moved onto the card below. The note starts on the
// page and is moved to the column. Each row's lambda captures this, so a click calls the page's
// method directly. The Command Line Tools are checked once here and again only on refresh.
SetupToolsPage::SetupToolsPage(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_hasCommandLineTools(tolva::hasCommandLineTools())
    , m_homebrew(new ToolRow(QStringLiteral("Homebrew"), QStringLiteral("shippingbox"),
                             QStringLiteral("Install Homebrew"), [this] { installHomebrew(); }))
    , m_commandLineTools(new ToolRow(QStringLiteral("Command Line Tools"), QStringLiteral("hammer"),
                                     QStringLiteral("Install"), [this] { installCommandLineTools(); }))
    , m_mas(new ToolRow(QStringLiteral("mas"), QStringLiteral("bag"), QStringLiteral("Install mas"),
                        [this] { installMas(); }))
    , m_note(new QLabel(tr("Homebrew's installer opens in a separate window. Tolva notices when it's done."), this))
{
    setObjectName(QStringLiteral("setupToolsPage"));
    m_homebrew->setObjectName(QStringLiteral("homebrewRow"));
    m_commandLineTools->setObjectName(QStringLiteral("commandLineToolsRow"));
    m_mas->setObjectName(QStringLiteral("masRow"));

    // Starts with no parent. It is given to CentredColumn further down, which lays it out at
    // columnWidth.
    auto* column = new QWidget();
    auto* title = new QLabel(tr("Set up this Mac in a few clicks"), column);
    title->setObjectName(QStringLiteral("setupToolsTitle"));
    title->setFont(style::font(style::TextStyle::largeTitle, QFont::Bold));
    title->setAlignment(Qt::AlignHCenter);
    title->setWordWrap(true);
    auto* text = new QLabel(tr("Pick the apps you use and Tolva installs them for you. It works with Homebrew, and "
                               "with mas for App Store apps."),
                            column);
    text->setObjectName(QStringLiteral("setupToolsText"));
    text->setFont(style::font(style::TextStyle::title3));
    text->setAlignment(Qt::AlignHCenter);
    text->setWordWrap(true);
    style::setTextColor(*text, style::SystemColor::secondary);
    auto* welcome = new QVBoxLayout();
    welcome->setSpacing(style::points(10));
    welcome->addWidget(title);
    welcome->addWidget(text);

    auto* card = new ToolCard(column);
    card->setObjectName(QStringLiteral("toolCard"));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, style::points(4), 0, style::points(4));
    cardLayout->setSpacing(0);
    // Only rows after the first get a divider, so the three rows get two dividers between them.
    // setParent moves each row onto the card.
    for (ToolRow* row : {m_homebrew, m_commandLineTools, m_mas}) {
        row->setParent(card);
        if (row != m_homebrew)
            cardLayout->addWidget(indentedDivider(card));
        cardLayout->addWidget(row);
    }

    m_note->setParent(column);
    m_note->setObjectName(QStringLiteral("homebrewNote"));
    m_note->setFont(style::font(style::TextStyle::callout));
    m_note->setAlignment(Qt::AlignHCenter);
    m_note->setWordWrap(true);
    style::setTextColor(*m_note, style::SystemColor::secondary);

    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(style::points(28));
    columnLayout->addLayout(welcome);
    columnLayout->addWidget(card);
    columnLayout->addWidget(m_note);

    // Equal stretches above and below keep the column vertically centred at any page height.
    auto* layout = new QVBoxLayout(this);
    const int margin = style::points(40);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addStretch(1);
    layout->addWidget(new CentredColumn(column, columnWidth, this));
    layout->addStretch(1);

    // Both signals lead to follow(), which reads the model's current state rather than any signal
    // argument. Because the page is the context object, the connections end when the page is
    // destroyed.
    connect(&model, &AppModel::homebrewChanged, this, [this] { follow(); });
    connect(&model, &AppModel::isInstallingChanged, this, [this] { follow(); });
    // qGuiApp is null when no QGuiApplication exists; the check skips the connection then.
    if (qGuiApp) {
        // The tools are installed in Apple's own window: coming back to the
        // app is the moment to look again.
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            // Only a return to the active state triggers a check; going inactive or hidden does
            // nothing.
            if (state == Qt::ApplicationActive)
                refreshCommandLineTools();
        });
    }
    // Sets every row before the page is first shown.
    follow();
}

void SetupToolsPage::installHomebrew()
{
    if (!m_model)
        return;
    // Set before the task starts, so the Homebrew row shows progress at once; the task clears the
    // flag when the model's install returns.
    setInstallingHomebrew(true);
    QPointer<SetupToolsPage> self(this);
    QPointer<AppModel> model = m_model;
    // The coroutine can outlive this call, so it captures QPointers. Each one is null if its
    // object was destroyed, and the matching step is then skipped.
    startTask(*m_model, [self, model]() -> QCoro::Task<void> {
        if (model)
            co_await model->installHomebrew();
        // The download never throws: the model reports its failure. The page
        // may have been rebuilt meanwhile, and the new one has its own flag.
        if (self)
            self->setInstallingHomebrew(false);
    });
}

// The page's flag is not touched here; it changes only when refreshCommandLineTools runs, such as
// on the next activation.
void SetupToolsPage::installCommandLineTools()
{
    if (m_model)
        installCommandLineToolsTask(*m_model);
}

void SetupToolsPage::installMas()
{
    // An ordinary install run of a single formula item whose Ref has std::nullopt as its first
    // part and "mas" as its name. Whether mas then exists is read from the model in follow().
    if (m_model)
        startRun(*m_model, AppModel::RunKind::install({Item::formula(Ref{std::nullopt, QStringLiteral("mas")})}));
}

void SetupToolsPage::refreshCommandLineTools()
{
    // Asks the system again instead of trusting the flag set at construction.
    m_hasCommandLineTools = tolva::hasCommandLineTools();
    follow();
}

void SetupToolsPage::setInstallingHomebrew(bool on)
{
    m_installingHomebrew = on;
    follow();
}

// Derives every row from the model and the two flags alone, so calling it any number of times
// gives the same result. A null model counts as no Homebrew and not installing.
void SetupToolsPage::follow()
{
    const bool hasHomebrew = m_model && m_model->homebrew().has_value();
    const bool installing = m_model && m_model->isInstalling();
    m_homebrew->setState(QStringLiteral("Installs apps and command-line tools."), hasHomebrew, m_installingHomebrew);
    // This row never shows installing, because its installer runs outside the app.
    m_commandLineTools->setState(QStringLiteral("Apple's developer tools. Homebrew needs them to build some tools."),
                                 m_hasCommandLineTools, false);
    // mas is looked for next to brew each time: a run may just have put it there.
    const bool hasMas = hasHomebrew && m_model->homebrew()->mas().has_value();
    // installing is the model's general flag, so the mas row shows busy during any run, not only
    // one that installs mas.
    m_mas->setState(hasHomebrew ? QStringLiteral("Installs App Store apps.")
                                : QStringLiteral("Installs App Store apps. Needs Homebrew first."),
                    hasMas, installing);
    // Disabled without Homebrew, since mas is installed as a Homebrew formula.
    m_mas->setEnabled(hasHomebrew);
    // Shown while Homebrew is installing or absent. For example, with Homebrew present and no
    // install under way, the note is hidden.
    m_note->setVisible(m_installingHomebrew || !hasHomebrew);
}

} // namespace tolva
