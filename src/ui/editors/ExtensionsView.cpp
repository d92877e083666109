#include "ui/editors/ExtensionsView.h"

#include "app/SetupSection.h"
#include "ui/common/Style.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace tolva {

ExtensionsView::ExtensionsView(AppModel& model, const SavedSetup& setup, std::function<void()> showDotfiles,
                               QWidget* parent)
    : SectionSummary(model, setup, title(SetupSection::extensions), &ExtensionsView::rowsFor,
                     tr("No extensions in this setup"), parent)
    , m_dotfilesLink(new QPushButton(tr("Settings live in Dotfiles"), this))
{
    setObjectName(QStringLiteral("extensionsView"));
    m_dotfilesLink->setObjectName(QStringLiteral("showDotfiles"));
    style::makeLink(*m_dotfilesLink);
    connect(m_dotfilesLink, &QPushButton::clicked, this, [showDotfiles = std::move(showDotfiles)] {
        if (showDotfiles)
            showDotfiles();
    });
    footer()->addWidget(m_dotfilesLink, 0, Qt::AlignLeft);
}

QList<SectionSummary::Row> ExtensionsView::rowsFor(const SavedSetup& setup, const DeveloperState& mac)
{
    QList<Row> rows;
    for (const EditorExtension& extension : setup.extensions.value_or(QList<EditorExtension>{})) {
        QString value = displayName(extension.editor);
        if (mac.extensions.value(extension.editor).contains(extension.identifier))
            value = tr("%1 \u00b7 on this Mac").arg(value);
        rows.append(Row{extension.identifier, value});
    }
    return rows;
}

} // namespace tolva
