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
</TS>
