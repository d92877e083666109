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
