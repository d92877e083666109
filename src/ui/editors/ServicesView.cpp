/*
 * Shows one editable row per service, each with its name, its state on this Mac and a picker for
 * what the setup asks of it. The list paints every picker, and a real picker exists only while a
 * row is being edited. follow rereads the stored setup and the model's developer state, then
 * rebuilds the rows, the Add Service menu, the button states and the count. It runs on setup and
 * developer-state changes and once at construction. A pick goes from the picker's activated signal
 * through choose and setPolicy into the model's updateSetup. Showing the view asks the model to
 * read this Mac's state again.
 */
#include "ui/editors/ServicesView.h"

#include "app/AppModel.h"
#include "model/Text.h"
#include "model/Uniqued.h"
#include "ui/common/FindSetup.h"
#include "ui/common/FormPanel.h"
#include "ui/common/MenuButton.h"
#include "ui/common/PlainText.h"
#include "ui/common/StartTask.h"
#include "ui/common/Style.h"
#include "ui/editors/ListBar.h"
#include "ui/editors/RowPicker.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tolva {
namespace {

// The roles start above Qt::UserRole so they never clash with Qt's own roles; choiceRole holds a
// state as an int, or an invalid QVariant for "Don't Change".
enum Role { nameRole = Qt::UserRole + 1, statusRole, choiceRole };

constexpr int pickerWidth = 170;
constexpr int rowPadding = 8;
constexpr int horizontalInset = 12;

// Plain code-point order of the composed forms, not the locale's.
bool codePointLess(const QString& left, const QString& right)
{
    // Comparing raw code points of the canonical forms puts "Zeta" (Z is 0x5A) before "alpha" (a
    // is 0x61), unlike a locale-aware order.
    const QList<uint> a = text::canonical(left).toUcs4();
    const QList<uint> b = text::canonical(right).toUcs4();
    return std::lexicographical_compare(a.cbegin(), a.cend(), b.cbegin(), b.cend());
}

const QList<ServicePolicy>& entries(const SavedSetup& setup)
{
    // A static empty list lets a setup without services still return a reference that outlives the
    // call.
    static const QList<ServicePolicy> none;
    return setup.services ? *setup.services : none;
}

const ServicePolicy* firstEntry(const SavedSetup& setup, const QString& name)
{
    const QList<ServicePolicy>& list = entries(setup);
    // Only the first policy with that name counts; any later one with the same name is ignored
    // here.
    const auto found = std::find_if(list.cbegin(), list.cend(),
                                    [&name](const ServicePolicy& policy) { return policy.formula.name == name; });
    return found == list.cend() ? nullptr : &*found;
}

// The keys that open a focused combo box in a form, F2 with them.
bool opensPicker(const QKeyEvent& key)
{
    // Alt+Down opens only with Alt alone; with no modifier, or with only the keypad modifier, the
    // keypad's Enter counts as well.
    if (key.modifiers() == Qt::AltModifier)
        return key.key() == Qt::Key_Down;
    if (key.modifiers() != Qt::NoModifier && key.modifiers() != Qt::KeypadModifier)
        return false;
    switch (key.key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
    case Qt::Key_F4:
        return true;
    default:
        return false;
    }
}

QString choiceLabel(std::optional<ServiceState> state)
{
    return state ? ServicesView::stateLabel(*state) : ServicesView::tr("Don't Change");
}

} // namespace

// The rows as the list shows them; a change of states only repaints.
class ServicesView::RowsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(const QList<Row>& rows)
    {
        // The same names in the same order mean the rows kept their places, so only changed rows
        // are signalled and the current index and any open editor survive; any other change resets
        // the model.
        const bool sameNames = rows.size() == m_rows.size()
            && std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(),
                          [](const Row& a, const Row& b) { return a.name == b.name; });
        if (!sameNames) {
            beginResetModel();
            m_rows = rows;
            endResetModel();
            return;
        }
        for (qsizetype index = 0; index < rows.size(); ++index) {
            if (rows.at(index) == m_rows.at(index))
                continue;
            m_rows[index] = rows.at(index);
            emit dataChanged(this->index(int(index)), this->index(int(index)));
        }
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }

    // A row is chosen through its picker, which the list opens as an editor.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Rows must be editable for QAbstractItemView::edit to open the delegate's picker, even
        // though the list has no edit triggers.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::NoItemFlags;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const Row& row = m_rows.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case nameRole:
            return row.name;
        case statusRole:
            return row.status;
        case choiceRole:
            // The invalid QVariant for no choice is what paint and setEditorData read as "Don't
            // Change".
            return row.choice ? QVariant(int(*row.choice)) : QVariant();
        case Qt::ToolTipRole:
            return plainText::forToolTip(row.name);
        default:
            return {};
        }
    }

private:
    QList<Row> m_rows;
};

// Paints each row (name over status, the picker at the end) and opens a
// real picker over the row only while it is being chosen.
class ServicesView::Delegate : public QStyledItemDelegate {
public:
    Delegate(ServicesView& view)
        : QStyledItemDelegate(&view)
        , m_view(view)
    {
    }

    static QRect pickerRect(const QRect& row)
    {
        // The height is the style's combo box height for one line of the application font; the box
        // sits a horizontal inset from the row's right edge, centred vertically. With points equal
        // to pixels and a row spanning 0 to 399, the left edge is 399 − 12 − 170 + 1 = 218.
        const int width = style::points(pickerWidth);
        const int height = QApplication::style()->sizeFromContents(QStyle::CT_ComboBox, nullptr,
                                                                  QSize(width, QFontMetrics(QApplication::font()).height()))
                               .height();
        return {row.right() - style::points(horizontalInset) - width + 1, row.center().y() - height / 2 + 1, width,
                height};
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        const int texts = QFontMetrics(style::font(style::TextStyle::body)).height() + style::points(2)
            + QFontMetrics(style::font(style::TextStyle::subheadline)).height();
        // The picker's height does not depend on the row, so an arbitrary rectangle is enough to
        // measure it.
        const int picker = pickerRect(QRect(0, 0, 400, 100)).height();
        // A row is as tall as the taller of the two text lines and the picker, plus the padding
        // above and below.
        return {style::points(300), std::max(texts, picker) + 2 * style::points(rowPadding)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        const QRect row = option.rect;
        const QPalette& palette = option.palette;
        // A separator line goes above each row but the first, starting at the text inset.
        if (index.row() > 0) {
            painter->setPen(style::color(style::SystemColor::separator, palette));
            painter->drawLine(row.left() + style::points(horizontalInset), row.top(), row.right(), row.top());
        }
        const QRect picker = pickerRect(row);
        const int left = row.left() + style::points(horizontalInset);
        // The text width is clamped to zero when the picker leaves no room beside it.
        const int textWidth = std::max(0, picker.left() - style::points(12) - left);
        const QFont nameFont = style::font(style::TextStyle::body);
        const QFont statusFont = style::font(style::TextStyle::subheadline);
        const int nameHeight = QFontMetrics(nameFont).height();
        const int statusHeight = QFontMetrics(statusFont).height();
        // The name and status lines form one block, centred vertically in the row.
        const int top = row.center().y() - (nameHeight + style::points(2) + statusHeight) / 2 + 1;

        painter->setFont(nameFont);
        painter->setPen(style::color(style::SystemColor::primary, palette));
        painter->drawText(QRect(left, top, textWidth, nameHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          QFontMetrics(nameFont).elidedText(plainText::forLine(index.data(nameRole).toString()),
                                                            Qt::ElideRight, textWidth));
        painter->setFont(statusFont);
        painter->setPen(style::color(style::SystemColor::secondary, palette));
        painter->drawText(QRect(left, top + nameHeight + style::points(2), textWidth, statusHeight),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          QFontMetrics(statusFont).elidedText(plainText::forLine(index.data(statusRole).toString()),
                                                              Qt::ElideRight, textWidth));

        // The picker as a closed combo box with the row's choice.
        QStyleOptionComboBox combo;
        combo.initFrom(option.widget);
        combo.rect = picker;
        // The current row of a focused list shows its picker focused.
        combo.state = option.state & (QStyle::State_Enabled | QStyle::State_HasFocus);
        combo.editable = false;
        combo.frame = true;
        const QVariant choice = index.data(choiceRole);
        combo.currentText = choiceLabel(choice.isValid() ? std::optional(ServiceState(choice.toInt())) : std::nullopt);
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawComplexControl(QStyle::CC_ComboBox, &combo, painter, option.widget);
        // A focused picker's label is drawn in the highlighted-text colour, on every text role the
        // style might use for it.
        if (combo.state & QStyle::State_HasFocus) {
            // Readable on the focus fill.
            const QColor text = palette.color(QPalette::HighlightedText);
            for (const QPalette::ColorRole role : {QPalette::ButtonText, QPalette::Text, QPalette::WindowText})
                combo.palette.setColor(role, text);
            painter->setPen(text);
        }
        style->drawControl(QStyle::CE_ComboBoxLabel, &combo, painter, option.widget);
        painter->restore();
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // It stores only an entry picked in its open list.
        auto* picker = new RowPicker(parent);
        picker->setObjectName(QStringLiteral("servicePicker"));
        picker->addItem(ServicesView::tr("Don't Change"));
        // The separator at index 1 splits "Don't Change", which carries no data and so reads as no
        // state, from the states, each of which carries its int value.
        picker->insertSeparator(1);
        for (const ServiceState state : allServiceStates())
            picker->addItem(stateLabel(state), int(state));
        const QString name = index.data(nameRole).toString();
        QPointer<ServicesView> view(&m_view);
        // createEditor is const, but closeEditor must be emitted from the delegate, hence the
        // cast.
        auto* self = const_cast<Delegate*>(this);
        QObject::connect(picker, &QComboBox::activated, picker, [self, view, picker, name](int chosen) {
            const QVariant data = picker->itemData(chosen);
            const std::optional<ServiceState> state
                = data.isValid() ? std::optional(ServiceState(data.toInt())) : std::nullopt;
            // The list lets the picker go later; the choice may rebuild the rows.
            emit self->closeEditor(picker, QAbstractItemDelegate::NoHint);
            // The QPointer guard skips the write when the view has gone before the pick arrives.
            if (view)
                view->choose(name, state);
        });
        // Closed without a pick (Escape, a click elsewhere), the picker
        // goes too and the list has the keys again: once the pop-up has
        // given the focus back, so that the list takes it over, and only
        // while the picker is still this row's editor.
        const QPersistentModelIndex row(index);
        QObject::connect(picker, &RowPicker::listClosed, picker, [self, view, picker, row] {
            // Deferring to the event loop lets the pop-up hand the focus back before the picker is
            // closed.
            QTimer::singleShot(0, picker, [self, view, picker, row] {
                if (view && view->list()->indexWidget(row) == picker && !picker->isListOpen())
                    emit self->closeEditor(picker, QAbstractItemDelegate::NoHint);
            });
        });
        return picker;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* picker = static_cast<QComboBox*>(editor);
        // Blocking signals keeps the picker's own index change from reaching any connection while
        // it is set to the row's choice; findData gives −1, leaving no entry current, for a state
        // with no entry.
        const QSignalBlocker quiet(picker);
        const QVariant choice = index.data(choiceRole);
        picker->setCurrentIndex(choice.isValid() ? picker->findData(choice) : 0);
    }

    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override
    {
        // Choosing writes through the model at once.
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The real picker sits exactly over the painted one, so opening it does not move anything.
        editor->setGeometry(pickerRect(option.rect));
    }

private:
    ServicesView& m_view;
};

QString ServicesView::stateLabel(ServiceState state)
{
    return displayName(state);
}

QStringList ServicesView::serviceNames(const SavedSetup& setup, const DeveloperState& mac)
{
    // The Mac's names come first, then the setup's; after duplicates are removed, the stable sort
    // orders everything by code point.
    QStringList names = mac.services.keys();
    for (const ServicePolicy& policy : entries(setup))
        names.append(policy.formula.name);
    names = uniqued(names);
    std::stable_sort(names.begin(), names.end(), codePointLess);
    return names;
}

std::optional<ServiceState> ServicesView::choice(const SavedSetup& setup, const QString& name)
{
    const ServicePolicy* entry = firstEntry(setup, name);
    return entry ? std::optional(entry->state) : std::nullopt;
}

QString ServicesView::statusLine(const DeveloperState& mac, const QString& name)
{
    const auto now = mac.services.constFind(name);
    // A name that the Mac does not report has only a setup policy, so it is shown as not yet
    // installed.
    if (now == mac.services.cend())
        return tr("Not installed yet");
    return tr("Now: %1").arg(stateLabel(*now));
}

QList<ServicesView::Row> ServicesView::rowsFor(const SavedSetup& setup, const DeveloperState& mac)
{
    QList<Row> rows;
    for (const QString& name : serviceNames(setup, mac))
        rows.append(Row{name, statusLine(mac, name), choice(setup, name)});
    return rows;
}

QList<Ref> ServicesView::candidates(const SavedSetup& setup, const QStringList& names)
{
    QList<Ref> formulae;
    for (const Item& item : setup.installableItems()) {
        // Only formulae count, and only those not already shown as rows: with formulae a and b in
        // the setup and a already a row, the menu offers b.
        const Ref* ref = item.isFormula() ? item.ref() : nullptr;
        if (ref && !names.contains(ref->name))
            formulae.append(*ref);
    }
    return formulae;
}

std::optional<QList<ServicePolicy>> ServicesView::withPolicy(const std::optional<QList<ServicePolicy>>& services,
                                                             const Ref& formula, std::optional<ServiceState> state)
{
    QList<ServicePolicy> list = services.value_or(QList<ServicePolicy>{});
    // Every policy for that exact formula is removed, and a new one is appended at the end. An
    // empty result gives none, so clearing the last policy, for example a set to "Don't Change" in
    // a list holding only a, clears the setup's services altogether.
    list.removeIf([&formula](const ServicePolicy& policy) { return policy.formula == formula; });
    if (state)
        list.append(ServicePolicy{formula, *state});
    if (list.isEmpty())
        return std::nullopt;
    return list;
}

std::optional<QList<ServicePolicy>> ServicesView::thisMacsServices(const DeveloperState& mac)
{
    // Names are sorted by code point; a name that Ref::parse rejects is skipped, and when none is
    // left the result is none, which clears the setup's services.
    QStringList names = mac.services.keys();
    std::stable_sort(names.begin(), names.end(), codePointLess);
    QList<ServicePolicy> list;
    for (const QString& name : std::as_const(names)) {
        try {
            list.append(ServicePolicy{Ref::parse(name), mac.services.value(name)});
        } catch (const RefError&) {
            // Not a package name: nothing a setup could ask for.
        }
    }
    if (list.isEmpty())
        return std::nullopt;
    return list;
}

ServicesView::ServicesView(AppModel& model, const SavedSetup& setup, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_setup(setup)
    , m_rowsModel(new RowsModel(this))
    , m_list(new QListView)
    , m_panel(new FormPanel)
    , m_empty(plainText::label(tr("No Homebrew services on this Mac or in this setup.")))
    , m_footer(plainText::label(tr("Background services of command-line tools, such as postgresql or redis. Run at "
                                   "Login also starts the service now.")))
    , m_bar(new ListBar(model, tr("service")))
    , m_addService(new MenuButton(tr("Add Service"), QStringLiteral("plus")))
    , m_useThisMac(new QPushButton(tr("Use This Mac's Services")))
{
    setObjectName(QStringLiteral("servicesView"));

    m_list->setObjectName(QStringLiteral("servicesList"));
    m_list->setModel(m_rowsModel);
    m_list->setItemDelegate(new Delegate(*this));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Editors never open on their own, only through the click handler and the key filter calling
    // edit, which the editable flags allow.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // From the keyboard as a form's combo boxes: the arrows go from row to
    // row, and Space, Return, F2 (or F4, Alt+Down) open the current row's
    // picker.
    m_list->setFocusPolicy(Qt::StrongFocus);
    m_list->installEventFilter(this);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    // The list and its viewport are transparent so the panel's own background shows behind the
    // rows.
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        // A click anywhere on a row opens that row's picker with its list already shown.
        if (QComboBox* picker = openPicker(index.data(nameRole).toString()))
            picker->showPopup();
    });

    m_empty->setObjectName(QStringLiteral("servicesEmpty"));
    style::setTextColor(*m_empty, style::SystemColor::secondary);
    m_empty->setContentsMargins(style::points(horizontalInset), style::points(10), style::points(horizontalInset),
                                style::points(10));
    m_panel->setObjectName(QStringLiteral("servicesPanel"));
    auto* inPanel = new QVBoxLayout(m_panel);
    inPanel->setContentsMargins(0, style::points(2), 0, style::points(2));
    inPanel->setSpacing(0);
    // The empty line and the list share the panel; follow shows exactly one of them.
    inPanel->addWidget(m_empty);
    inPanel->addWidget(m_list);

    m_footer->setObjectName(QStringLiteral("servicesFooter"));
    m_footer->setWordWrap(true);
    m_footer->setFont(style::font(style::TextStyle::footnote));
    style::setTextColor(*m_footer, style::SystemColor::secondary);
    m_footer->setContentsMargins(style::points(horizontalInset), 0, style::points(horizontalInset), 0);

    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    const int inset = style::points(20);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(style::points(8));
    column->addWidget(m_panel, 1);
    column->addWidget(m_footer);
    column->addStretch(0);

    m_addService->setObjectName(QStringLiteral("addServiceButton"));
    m_useThisMac->setObjectName(QStringLiteral("useThisMacsServices"));
    // Not auto-default, so Return pressed elsewhere in the form never presses it.
    m_useThisMac->setAutoDefault(false);
    connect(m_useThisMac, &QPushButton::clicked, this, &ServicesView::useThisMacsServices);
    m_bar->addAction(m_addService);
    m_bar->addAction(m_useThisMac);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(form, 1);
    layout->addWidget(m_bar);

    connect(&model, &AppModel::setupsChanged, this, &ServicesView::follow);
    connect(&model, &AppModel::developerStateChanged, this, &ServicesView::follow);
    follow();
}

ServicesView::~ServicesView() = default;

void ServicesView::follow()
{
    // Without a model there is nothing to read.
    if (!m_model)
        return;
    // The stored setup, never a copy; a deleted one stays as last seen.
    if (const SavedSetup* stored = findSetup(*m_model, m_setup.id))
        m_setup = *stored;
    const DeveloperState& mac = m_model->developerState();
    m_rows = rowsFor(m_setup, mac);
    m_rowsModel->setRows(m_rows);
    // An empty row list swaps the list for the empty line.
    m_empty->setVisible(m_rows.isEmpty());
    m_list->setVisible(!m_rows.isEmpty());
    fitList();

    QStringList names;
    for (const Row& row : std::as_const(m_rows))
        names.append(row.name);
    // The candidates leave out every shown name, whether it came from this Mac or from the setup.
    const QList<Ref> offered = candidates(m_setup, names);
    // The same candidates keep the menu: one open while this Mac is read
    // again stays open.
    if (!m_addService->menu() || offered != m_offered) {
        m_offered = offered;
        auto* menu = new QMenu(m_addService);
        menu->setObjectName(QStringLiteral("addServiceMenu"));
        // One column that scrolls: a setup with thousands of tools would
        // otherwise spread them over columns past the screen's edge.
        menu->setStyleSheet(QStringLiteral("QMenu { menu-scrollable: 1; }"));
        for (const Ref& formula : offered) {
            QAction* action = menu->addAction(plainText::forMenu(formula.text()));
            connect(action, &QAction::triggered, this, [this, formula] { setPolicy(formula, ServiceState::atLogin); });
        }
        m_addService->replaceMenu(menu);
    }
    // The button is disabled, with a tooltip saying why, when the setup has no formula left to
    // offer.
    m_addService->setEnabled(!offered.isEmpty());
    m_addService->setToolTip(offered.isEmpty() ? tr("Add command-line tools to this setup first")
                                               : tr("A tool in this setup that runs a background service"));
    // The button is enabled whenever the Mac reports any service, even one whose name would be
    // skipped when the services are copied.
    m_useThisMac->setEnabled(!mac.services.isEmpty());
    // The count is of the setup's stored policies, not of the rows, which also include services
    // found only on this Mac.
    m_bar->setCount(int(entries(m_setup).size()));
}

void ServicesView::fitList()
{
    // The panel is as tall as its rows, and scrolls when they need more.
    const QMargins margins = m_panel->layout()->contentsMargins();
    // The content height is one row's hint times the row count plus the frame: 3 rows of 52 pixels
    // with no frame give 156, and the panel adds its top and bottom margins. The 64-bit maths and
    // the QWIDGETSIZE_MAX cap keep a huge row count from overflowing int. With no rows, only the
    // empty line's height is used.
    qint64 content = m_empty->sizeHint().height();
    if (!m_rows.isEmpty()) {
        content = qint64(std::max(m_list->sizeHintForRow(0), 0)) * m_rows.size() + 2 * m_list->frameWidth();
        m_list->setMaximumHeight(int(std::min<qint64>(content, QWIDGETSIZE_MAX)));
    }
    m_panel->setMaximumHeight(int(std::min<qint64>(content + margins.top() + margins.bottom(), QWIDGETSIZE_MAX)));
}

void ServicesView::choose(const QString& name, std::optional<ServiceState> state)
{
    // Reusing the stored ref lets withPolicy's whole-ref comparison find and replace that entry,
    // which a ref parsed from the name alone might not equal.
    if (const ServicePolicy* entry = firstEntry(m_setup, name)) {
        setPolicy(entry->formula, state);
        return;
    }
    try {
        // A row with no policy is a service of this Mac only, so its ref comes from parsing its
        // name.
        setPolicy(Ref::parse(name), state);
    } catch (const RefError&) {
        // A service of this Mac whose name no setup can hold.
    }
}

void ServicesView::setPolicy(const Ref& formula, std::optional<ServiceState> state)
{
    if (!m_model)
        return;
    // Only the model's copy changes here; m_setup is brought up to date from the model in follow.
    m_model->updateSetup(m_setup.id, [&formula, state](SavedSetup& setup) {
        setup.services = withPolicy(setup.services, formula, state);
    });
}

void ServicesView::useThisMacsServices()
{
    if (!m_model)
        return;
    const std::optional<QList<ServicePolicy>> services = thisMacsServices(m_model->developerState());
    // All of the setup's policies are replaced by this Mac's, or removed when the Mac has none
    // that parse.
    m_model->updateSetup(m_setup.id, [&services](SavedSetup& setup) { setup.services = services; });
}

QComboBox* ServicesView::openPicker(const QString& name)
{
    const auto found = std::find_if(m_rows.cbegin(), m_rows.cend(), [&name](const Row& row) { return row.name == name; });
    if (found == m_rows.cend())
        return nullptr;
    // The row's position in m_rows is its model row, because the model holds the same list.
    const QModelIndex index = m_rowsModel->index(int(found - m_rows.cbegin()));
    m_list->scrollTo(index);
    m_list->edit(index);
    // The editor exists only if edit opened one; otherwise this gives null.
    return qobject_cast<QComboBox*>(m_list->indexWidget(index));
}

bool ServicesView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_list || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const QModelIndex current = m_list->currentIndex();
    // Any other key, such as the arrows moving from row to row, goes on to the list's own
    // handling.
    if (!opensPicker(*static_cast<QKeyEvent*>(event)) || !current.isValid())
        return QWidget::eventFilter(watched, event);
    if (QComboBox* picker = openPicker(current.data(nameRole).toString())) {
        picker->setFocus(Qt::OtherFocusReason);
        picker->showPopup();
    }
    // An opening key is consumed even when no picker opens, so it never reaches the list.
    return true;
}

void ServicesView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // This Mac's services may have changed while the view was away.
    if (!event->spontaneous() && m_model)
        startDeveloperStateRefresh(*m_model);
}

} // namespace tolva
