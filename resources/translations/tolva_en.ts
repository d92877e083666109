<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AppDetails</name>
    <message numerus="yes">
        <source>%n languages</source>
        <translation>
            <numerusform>%n language</numerusform>
            <numerusform>%n languages</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>AppModel</name>
    <message numerus="yes">
        <source>%n updates available</source>
        <translation>
            <numerusform>%n update available</numerusform>
            <numerusform>%n updates available</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tolva::AddExtrasSheet</name>
    <message numerus="yes">
        <source>Add %n Item</source>
        <translation>
            <numerusform>Add %n Item</numerusform>
            <numerusform>Add %n Items</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tolva::AppModel</name>
    <message numerus="yes">
        <source>Restore %n dotfile</source>
        <translation>
            <numerusform>Restore %n dotfile</numerusform>
            <numerusform>Restore %n dotfiles</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Apply %n Mac setting</source>
        <translation>
            <numerusform>Apply %n Mac setting</numerusform>
            <numerusform>Apply %n Mac settings</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>==&gt; Downloading %n apps and tools</source>
        <translation>
            <numerusform>==&gt; Downloading %n apps and tools</numerusform>
            <numerusform>==&gt; Downloading %n apps and tools</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tolva::ApplySetupSheet</name>
    <message numerus="yes">
        <source>%n already installed, skipped</source>
        <translation>
            <numerusform>%n already installed, skipped</numerusform>
            <numerusform>%n already installed, skipped</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tolva::CleanupSheet</name>
    <message numerus="yes">
        <source>removed %n unneeded dependency</source>
        <translation>
            <numerusform>removed %n unneeded dependency</numerusform>
            <numerusform>removed %n unneeded dependencies</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n unneeded dependency</source>
        <translation>
            <numerusform>%n unneeded dependency</numerusform>
            <numerusform>%n unneeded dependencies</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tolva::CollectionView</name>
    <message numerus="yes">
        <source>Install the %n not installed yet</source>
        <translation>
            <numerusform>Install the %n not installed yet</numerusform>
            <numerusform>Install the %n not installed yet</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tolva::DotfilesPreviewView</name>
    <message numerus="yes">
        <source>Restore %n Entry</source>
        <translation>
            <numerusform>Restore %n Entry</numerusform>
            <numerusform>Restore %n Entries</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tolva::InstallConfirmation</name>
    <message numerus="yes">
        <source>Install %n items?</source>
        <translation>
            <numerusform>Install %n item?</numerusform>
            <numerusform>Install %n items?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tolva::InstalledView</name>
    <message numerus="yes">
        <source>Uninstall %n Selected…</source>
        <translation>
            <numerusform>Uninstall %n Selected…</numerusform>
            <numerusform>Uninstall %n Selected…</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tolva::ItemList</name>
    <message numerus="yes">
        <source>Install %n Now</source>
        <translation>
            <numerusform>Install %n Now</numerusform>
            <numerusform>Install %n Now</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Update %n Now</source>
        <translation>
            <numerusform>Update %n Now</numerusform>
            <numerusform>Update %n Now</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Uninstall %n…</source>
        <translation>
            <numerusform>Uninstall %n…</numerusform>
            <numerusform>Uninstall %n…</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Remove %n from Kit</source>
        <translation>
            <numerusform>Remove %n from Kit</numerusform>
            <numerusform>Remove %n from Kit</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tolva::MacPreferencesView</name>
    <message numerus="yes">
        <source>%n setting in this setup</source>
        <translation>
            <numerusform>%n setting in this setup</numerusform>
            <numerusform>%n settings in this setup</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tolva::MenuBarView</name>
    <message numerus="yes">
        <source>%n update available</source>
        <translation>
            <numerusform>%n update available</numerusform>
            <numerusform>%n updates available</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tolva::NamePromptDialog</name>
    <message numerus="yes">
        <source>%n item will be saved on this Mac.</source>
        <translation>
            <numerusform>%n item will be saved on this Mac.</numerusform>
            <numerusform>%n items will be saved on this Mac.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>A kit with %n item, kept on this Mac.</source>
        <translation>
            <numerusform>A kit with %n item, kept on this Mac.</numerusform>
            <numerusform>A kit with %n items, kept on this Mac.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tolva::OnboardingView</name>
    <message numerus="yes">
        <source>%n app picked</source>
        <translation>
            <numerusform>%n app picked</numerusform>
            <numerusform>%n apps picked</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Install %n App</source>
        <translation>
            <numerusform>Install %n App</numerusform>
            <numerusform>Install %n Apps</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tolva::SelectionBar</name>
    <message numerus="yes">
        <source>%n items selected</source>
        <translation>
            <numerusform>%n item selected</numerusform>
            <numerusform>%n items selected</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n already installed</source>
        <translation>
            <numerusform>%n already installed</numerusform>
            <numerusform>%n already installed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Uninstall %n…</source>
        <translation>
            <numerusform>Uninstall %n…</numerusform>
            <numerusform>Uninstall %n…</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Update %n</source>
        <translation>
            <numerusform>Update %n</numerusform>
            <numerusform>Update %n</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tolva::SetupListEditor</name>
    <message numerus="yes">
        <source>Remove %n from Setup</source>
        <translation>
            <numerusform>Remove %n from Setup</numerusform>
            <numerusform>Remove %n from Setup</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tolva::UpdatesView</name>
    <message numerus="yes">
        <source>Update %n Selected</source>
        <translation>
            <numerusform>Update %n Selected</numerusform>
            <numerusform>Update %n Selected</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Leaves the %n on hold alone</source>
        <translation>
            <numerusform>Leaves the %n on hold alone</numerusform>
            <numerusform>Leaves the %n on hold alone</numerusform>
        </translation>
    </message>
</context>
</TS>
