/*
 * Shows a titled listing with its total count, followed by one label for each entry shown.
 * refresh() rebuilds all the labels whenever the collapsed or expanded state changes, and the
 * toggle button exists only when there are more than collapsedCount entries. Each label keeps its
 * full text in the "fullText" property, which shownItems() reads, and it re-elides the middle of
 * its line whenever its width or font changes.
 */
#include "ui/items/ListingView.h"

#include "ui/common/PlainText.h"
#include "ui/common/Style.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace tolva {
namespace {

// One line of text that gives up its middle when the line is too narrow.
class MiddleElidedLabel : public QLabel {
public:
    MiddleElidedLabel(QString text, QWidget* parent)
        : QLabel(parent)
        , m_full(std::move(text))
    {
        plainText::makePlain(*this);
        setObjectName(QStringLiteral("listingItem"));
        // Keeps the uncut text readable from outside, since text() may be elided.
        setProperty("fullText", m_full);
        // The ignored horizontal policy lets the layout shrink the label below its text's width,
        // which is what makes eliding happen.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        elide();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // The room for the text changes with the width, so the cut is recomputed.
        elide();
    }

    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            elide();
    }

private:
    void elide()
    {
        // Before the first layout the width can be zero; the full text is then shown uncut.
        const int room = contentsRect().width();
        // Measured and cut as drawn: a control would draw as a box of its own width.
        const QString full = plainText::withoutControls(m_full);
        const QString shown = room > 0 ? fontMetrics().elidedText(full, Qt::ElideMiddle, room) : full;
        // Skips setText when the cut is unchanged, so a resize that keeps the same text does not
        // reset the label.
        if (text() != shown)
            setText(shown);
    }

    QString m_full;
};

} // namespace

ListingView::ListingView(AppDetails::Listing listing, QWidget* parent)
    : QWidget(parent)
    , m_listing(std::move(listing))
    , m_items(new QVBoxLayout)
{
    setObjectName(QStringLiteral("listing"));
    QLabel* title = plainText::label(plainText::forLine(m_listing.title), this);
    title->setObjectName(QStringLiteral("listingTitle"));
    title->setFont(style::font(style::TextStyle::headline));
    // The total number of entries, whether or not they are all shown.
    QLabel* count = plainText::label(QLocale().toString(qint64(m_listing.items.size())), this);
    count->setObjectName(QStringLiteral("listingCount"));
    style::setTextColor(*count, style::SystemColor::tertiary);

    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(style::points(8));
    heading->addWidget(title);
    heading->addWidget(count);
    heading->addStretch(1);

    m_items->setContentsMargins(0, 0, 0, 0);
    m_items->setSpacing(style::points(4));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(style::points(8));
    layout->addLayout(heading);
    layout->addLayout(m_items);
    if (m_listing.items.size() > collapsedCount) {
        m_toggle = new QPushButton(this);
        m_toggle->setObjectName(QStringLiteral("listingToggle"));
        style::makeLink(*m_toggle);
        connect(m_toggle, &QPushButton::clicked, this, &ListingView::toggle);
        layout->addWidget(m_toggle, 0, Qt::AlignLeft);
    }
    // Spare height goes under the content.
    layout->addStretch(1);
    // The listing never grows taller than its content asks for.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    refresh();
}

QStringList ListingView::shownItems() const
{
    QStringList items;
    // Reads the property rather than text(), which may be elided.
    for (const QLabel* label : itemLabels())
        items.append(label->property("fullText").toString());
    return items;
}

QList<QLabel*> ListingView::itemLabels() const
{
    QList<QLabel*> labels;
    for (int i = 0; i < m_items->count(); ++i) {
        // qobject_cast skips any layout item that is not a label.
        if (auto* label = qobject_cast<QLabel*>(m_items->itemAt(i)->widget()))
            labels.append(label);
    }
    return labels;
}

void ListingView::toggle()
{
    m_expanded = !m_expanded;
    refresh();
}

void ListingView::refresh()
{
    // Deletes both the old label and its layout item; refresh() always starts from an empty
    // column.
    while (QLayoutItem* item = m_items->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const qsizetype shown = m_expanded ? m_listing.items.size()
                                       : std::min<qsizetype>(collapsedCount, m_listing.items.size());
    QFont font = style::font(style::TextStyle::callout);
    if (m_listing.isCode) {
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The fixed-pitch font takes the callout size. pointSizeF() is -1 when the size was set in
        // pixels, so the pixel size is copied instead.
        if (font.pointSizeF() > 0)
            fixed.setPointSizeF(font.pointSizeF());
        else
            fixed.setPixelSize(font.pixelSize());
        font = fixed;
    }
    for (qsizetype i = 0; i < shown; ++i) {
        auto* label = new MiddleElidedLabel(m_listing.items[i], this);
        label->setFont(font);
        style::setTextColor(*label, style::SystemColor::secondary);
        m_items->addWidget(label);
    }
    if (m_toggle) {
        // For example, 14 entries read "Show All 14", with the number in the user's locale.
        m_toggle->setText(m_expanded ? tr("Show Less")
                                     : tr("Show All %1").arg(QLocale().toString(qint64(m_listing.items.size()))));
    }
}

} // namespace tolva
