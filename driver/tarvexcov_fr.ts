<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>Error message the TarvexCov tool</name>
    <message>
        <source>%1: FDC Input Files Directory: %2
</source>
        <comment>%1 is the name of the tool,%2 the name of a directorie</comment>
        <translation>%1 : Répertoire des fichiers FDC d&apos;entrée : %2
</translation>
    </message>
    <message>
        <source>%1: FDC Output Files Directory: %2
</source>
        <comment>%1 is the name of the tool,%2 the name of a directorie</comment>
        <translation>%1 : Répertoire des fichiers FDC de sortie : %2
</translation>
    </message>
    <message>
        <source>%1: Malformed Version Number (x.y.z.t expected)
</source>
        <comment>%1 is the name of the tool</comment>
        <translation>%1 : Numéro de version mal formé (x.y.z.t attendu)
</translation>
    </message>
    <message>
        <source>%1: Bad Version Number (6.5.x.y expected)
</source>
        <comment>%1 is the name of the tool</comment>
        <translation>%1 : Mauvais numéro de version (6.5.x.y attendu)
</translation>
    </message>
    <message>
        <source>%1: Bad Version Number (6.5.104.y expected)
</source>
        <comment>%1 is the name of the tool</comment>
        <translation>%1 : Mauvais numéro de version (6.5.104.y attendu)
</translation>
    </message>
    <message>
        <source>Processing generated code from Tarvex (ver:%1).
</source>
        <comment>%1 is the version of the Tarvex tool</comment>
        <translation>Traitement du code généré par Tarvex (ver:%1).
</translation>
    </message>
    <message>
        <source>%1: No FDC file found in %2 !
</source>
        <comment>%1 is the name of the tool, %2 the name of a directorie</comment>
        <translation>%1 : Aucun fichier FDC trouvé dans %2 !
</translation>
    </message>
    <message>
        <source>%1: analysing %2
</source>
        <comment>%1 is the name of the tool, %2 the name of the FDC file</comment>
        <translation>%1 : analyse de %2
</translation>
    </message>
    <message>
        <source>%1: Unable to open the file %2 !
</source>
        <comment>%1 is the name of the tool, %2 the name of a file</comment>
        <translation>%1 : Impossible d&apos;ouvrir le fichier %2 !
</translation>
    </message>
    <message>
        <source>%1: Unable to create a temporary file on the current directory!
</source>
        <comment>%1 is the name of the tool</comment>
        <translation>%1 : Impossible de créer un fichier temporaire dans le répertoire courant !
</translation>
    </message>
    <message>
        <source>%1: Unable to create the file %2 !
</source>
        <comment>%1 is the name of the tool, %2 the name of a file</comment>
        <translation>%1 : Impossible de créer le fichier %2 !
</translation>
    </message>
    <message>
        <source>%1: No States and Transitions ... 
</source>
        <comment>%1 is the name of the tool</comment>
        <translation>%1 : Aucun état ni transition ... 
</translation>
    </message>
    <message>
        <source>%1: the file is up to date
</source>
        <comment>%1 is the name of the tool,%2 the name of a file</comment>
        <translation>%1 : le fichier est à jour
</translation>
    </message>
</context>
<context>
    <name>Usage message the TarvexCov tool</name>
    <message>
        <source>Usage: TarvexCov &lt;dir in&gt; &lt;dir out&gt; &lt;version&gt;
	&lt;dir in&gt; : Directory where code FDC files are located
	&lt;dir out&gt;: Directory for new FDC files
	&lt;version&gt; : Tarvex Version number (ex: &quot;6.5.341.0&quot;)</source>
        <translation>Utilisation : TarvexCov &lt;rép entrée&gt; &lt;rép sortie&gt; &lt;version&gt;
	&lt;rép entrée&gt; : Répertoire où se trouvent les fichiers FDC du code
	&lt;rép sortie&gt; : Répertoire des nouveaux fichiers FDC
	&lt;version&gt; : Numéro de version de Tarvex (ex : &quot;6.5.341.0&quot;)</translation>
    </message>
    <message>
        <source>%1: %2 FDC Files updated
</source>
        <comment>%1 is the name of the tool, %2 the amount of files computed</comment>
        <translation>%1 : %2 fichiers FDC mis à jour
</translation>
    </message>
</context>
<context>
    <name>Work message the TarvexCov tool</name>
    <message>
        <source>%1: Finding
%2 Operation(s)
%3 State(s)
-&gt; %4 EntryAction(s)
,-&gt; %5 ExitAction(s)
%6 Transition(s)
 -&gt; %7 Guard(s) 
%8 ChoicePoint(s)
</source>
        <comment>%1 is the name of the tool,%2 the amount of Operation,%3the amount of States;%4 The amount of enter state, %5 the amount of exit state, %6 the amount of transitions, %7 the amount of Guard, %8 the amount of choice points</comment>
        <translation>%1 : Trouvé
%2 opération(s)
%3 état(s)
-&gt; %4 action(s) d&apos;entrée
,-&gt; %5 action(s) de sortie
%6 transition(s)
 -&gt; %7 garde(s) 
%8 point(s) de choix
</translation>
    </message>
</context>
<context>
    <name>Warning about the translator file load</name>
    <message>
        <source>%1: Cannot Open the translation file</source>
        <comment>%1 is the name of the tool</comment>
        <translation>%1 : Impossible d&apos;ouvrir le fichier de traduction</translation>
    </message>
</context>
<context>
    <name>Help text of the TarvexCov tool</name>
    <message>
        <source>
Converts each FDC file of &lt;dir in&gt; (the coverage description of code that Tarvex
generated) into the coverage description of its state-machine model, written under
the same name into &lt;dir out&gt;; what it found also goes to tvxcovstat.cov in &lt;dir in&gt;.
</source>
        <comment>Shown by --help after the usage text; keep the option names, the numbers and the names of variables, files and folders as they are</comment>
        <translation>
Convertit chaque fichier FDC de &lt;rép entrée&gt; (la description de couverture du code que
Tarvex a généré) en la description de couverture de son modèle d&apos;états, écrite sous le
même nom dans &lt;rép sortie&gt; ; ce qu&apos;il a trouvé va aussi dans tvxcovstat.cov de
&lt;rép entrée&gt;.
</translation>
    </message>
    <message>
        <source>
Options:
  --strict         exit with 0, 1 or 2 (below), not the number of files updated
</source>
        <comment>Shown by --help after the usage text; keep the option names, the numbers and the names of variables, files and folders as they are</comment>
        <translation>
Options :
  --strict         sortir avec 0, 1 ou 2 (ci-dessous) au lieu du nombre de fichiers
                   mis à jour
</translation>
    </message>
    <message>
        <source>  -j, --jobs N     convert N files at once (1 to 64; -jN is -j N); by default %1,
                   one per processor the tool may use here; at most %2 here, as the
                   limit of open files allows, and fewer while the files converted
                   ahead of their turn hold %3 MiB; the output is the same
</source>
        <comment>Shown by --help after the usage text; keep the option names, the numbers and the names of variables, files and folders as they are</comment>
        <translation>  -j, --jobs N     convertir N fichiers à la fois (1 à 64 ; -jN vaut -j N) ; par
                   défaut %1, un par processeur que l&apos;outil peut utiliser ici ; au
                   plus %2 ici, autant que la limite de fichiers ouverts le permet, et
                   moins tant que les fichiers convertis avant leur tour tiennent
                   %3 Mio ; le résultat est le même
</translation>
    </message>
    <message>
        <source>  -q, --quiet      show only the files that failed and the total; the report, the
                   files and the exit status are the same
</source>
        <comment>Shown by --help after the usage text; keep the option names, the numbers and the names of variables, files and folders as they are</comment>
        <translation>  -q, --quiet      n&apos;afficher que les fichiers en échec et le total ; le rapport,
                   les fichiers et le code de sortie sont les mêmes
</translation>
    </message>
    <message>
        <source>  --json FILE      also write a summary of the run for machines (JSON, its schema
                   in the manual) to FILE; an earlier FILE is replaced, an
                   interrupted run writes none
</source>
        <comment>Shown by --help after the usage text; keep the option names, the numbers and the names of variables, files and folders as they are</comment>
        <translation>  --json FICHIER   écrire aussi un résumé de l&apos;exécution pour les machines (JSON,
                   son schéma est dans le manuel) dans FICHIER ; un FICHIER existant
                   est remplacé, une exécution interrompue n&apos;en écrit aucun
</translation>
    </message>
    <message>
        <source>  -h, --help       show this help and exit
  --version        show the version and the licence and exit
Options may stand anywhere among the arguments; after &quot;--&quot; every argument is a
folder or the version.
</source>
        <comment>Shown by --help after the usage text; keep the option names, the numbers and the names of variables, files and folders as they are</comment>
        <translation>  -h, --help       afficher cette aide et sortir
  --version        afficher la version et la licence et sortir
Les options peuvent se trouver n&apos;importe où parmi les arguments ; après « -- »
chaque argument est un répertoire ou la version.
</translation>
    </message>
    <message>
        <source>
On a terminal, while standard output goes to a file or a pipe, standard error shows
the progress, &quot;[done/total] &lt;file name&gt;&quot;, erased when the run ends.
</source>
        <comment>Shown by --help after the usage text; keep the option names, the numbers and the names of variables, files and folders as they are</comment>
        <translation>
Sur un terminal, quand la sortie standard va dans un fichier ou un tube, la sortie
d&apos;erreur montre l&apos;avancement, « [faits/total] &lt;nom du fichier&gt; », effacé à la
fin de l&apos;exécution.
</translation>
    </message>
    <message>
        <source>
Exit status:
  without --strict: the number of FDC files updated (at most 254),
                    255 when the version is rejected
</source>
        <comment>Shown by --help after the usage text; keep the option names, the numbers and the names of variables, files and folders as they are</comment>
        <translation>
Code de sortie :
  sans --strict : le nombre de fichiers FDC mis à jour (254 au plus),
                  255 quand la version est refusée
</translation>
    </message>
    <message>
        <source>
Exit status:
  without --strict: the number of FDC files updated, -1 when the version is rejected
</source>
        <comment>Shown by --help after the usage text; keep the option names, the numbers and the names of variables, files and folders as they are</comment>
        <translation>
Code de sortie :
  sans --strict : le nombre de fichiers FDC mis à jour, -1 quand la version est refusée
</translation>
    </message>
    <message>
        <source>  with --strict:    0 every FDC file converted, up to date or without model elements
                    1 a file or the report could not be read, written or placed
                    2 nothing could be done: wrong arguments, rejected version,
                      missing or unreadable folder, no FDC file, out of memory
                    the reason for 1 or 2 is written to standard error
</source>
        <comment>Shown by --help after the usage text; keep the option names, the numbers and the names of variables, files and folders as they are</comment>
        <translation>  avec --strict : 0 chaque fichier FDC converti, à jour ou sans élément du modèle
                  1 un fichier ou le rapport n&apos;a pu être lu, écrit ou mis en place
                  2 rien n&apos;a pu être fait : arguments erronés, version refusée,
                    répertoire absent ou illisible, aucun fichier FDC, mémoire épuisée
                  la raison de 1 ou 2 est écrite sur la sortie d&apos;erreur
</translation>
    </message>
    <message>
        <source>
Environment:
  KELDRADIR    the installation folder; the message catalogues are in its lib/locale
  LANGUAGE, LC_ALL, LC_MESSAGES, LANG
               the language of the messages
</source>
        <comment>Shown by --help after the usage text; keep the option names, the numbers and the names of variables, files and folders as they are</comment>
        <translation>
Environnement :
  KELDRADIR    le répertoire d&apos;installation ; les catalogues de messages sont
               dans son lib/locale
  LANGUAGE, LC_ALL, LC_MESSAGES, LANG
               la langue des messages
</translation>
    </message>
    <message>
        <source>
Environment:
  KELDRADIR    the installation folder; the message catalogues are in its lib\locale
  LC_ALL, LC_MESSAGES, LANG
               the language of the messages (else the Windows user locale)
</source>
        <comment>Shown by --help after the usage text; keep the option names, the numbers and the names of variables, files and folders as they are</comment>
        <translation>
Environnement :
  KELDRADIR    le répertoire d&apos;installation ; les catalogues de messages sont
               dans son lib\locale
  LC_ALL, LC_MESSAGES, LANG
               la langue des messages (sinon la langue de l&apos;utilisateur Windows)
</translation>
    </message>
    <message>
        <source>
Manual: man TarvexCov
</source>
        <comment>Shown by --help after the usage text; keep the option names, the numbers and the names of variables, files and folders as they are</comment>
        <translation>
Manuel : man TarvexCov
</translation>
    </message>
    <message>
        <source>
Manual: TarvexCov.txt and README.txt, beside TarvexCov.exe
</source>
        <comment>Shown by --help after the usage text; keep the option names, the numbers and the names of variables, files and folders as they are</comment>
        <translation>
Manuel : TarvexCov.txt et README.txt, à côté de TarvexCov.exe
</translation>
    </message>
</context>
</TS>
