<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Messages that put the lookup to work: one source text with and without comments, one
     source text in two contexts, text beyond Latin-1 (a surrogate pair included), and the
     kinds of translation that lrelease keeps (unfinished) or leaves out (empty, vanished). -->
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>First</name>
    <message><source>Open</source><comment>verb</comment><translation>Öffnen</translation></message>
    <message><source>Open</source><comment>adjective</comment><translation>offen</translation></message>
    <message><source>Open</source><translation>Auf</translation></message>
    <message><source>Euro €</source><translation>€ 中 😀</translation></message>
    <message><source>Shared</source><translation>Geteilt eins</translation></message>
    <message><source>Unfinished</source><translation type="unfinished">Halb</translation></message>
    <message><source>Empty</source><translation type="unfinished"></translation></message>
    <message><source>Gone</source><translation type="vanished">Weg</translation></message>
    <message><source>Same</source><translation>Same</translation></message>
</context>
<context>
    <name>Second</name>
    <message><source>Shared</source><translation>Geteilt zwei</translation></message>
    <message><source>Only here</source><comment>c</comment><translation>Nur hier</translation></message>
</context>
</TS>
