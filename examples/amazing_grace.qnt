/ Amazing Grace: the hymn tune "New Britain" (1835) for four voices, two
/ verses: the first in F major, the second a whole tone higher in G, then a
/ slow "Amen".
/ Shows: both transpositions (< and > for the whole score, U for single
/ voices), a repeat group whose state changes from the first pass to the
/ second, notes tied over the bar line (two equal notes without ' join),
/ a key signature with a sharp, tempo changes by part.
/ length: 1:19
/ voices: 4

/ The tune is written in G major (K1#); <2 lowers the whole score by two
/ semitones, so the first verse sounds in F. 79 quarter notes a minute.
K1# <2 =D0
V2 V3 U7 V4 UE
M

/ Voices: 1 the tune, 2 alto, 3 tenor (an octave lower), 4 bass (two
/ octaves lower). The repeat group plays the verse twice; the >0 at its end
/ sets the transposition to 0 for the second pass, which sounds in G.
(
Q 1 M0 / "A-"
H 4 I 6 4     V2 H. 1'    V3 H. 6    V4 H. 4'      M1 / "-ma-zing"
H 6 Q 5       V2 H 1 Q 3' V3 H 4 Q 5 V4 H 4 Q 1    M2 / "grace, how"
H 4 Q 2       V2 H 2 Q 0  V3 H. 4    V4 H. 7       M3 / "sweet the"
H 1' Q 1      V2 H. -1    V3 H. 1    V4 H. 4'      M4 / "sound that"
H 4 I 6 4     V2 H. 1'    V3 H. 6    V4 H. 4'      M5 / "saved a"
H 6 Q 5       V2 H 1 Q 3  V3 H 4 Q 5 V4 H 4 Q 1    M6 / "wretch like"
H. 8          V2 H. 3     V3 H. 5    V4 H. 1       M7 / "me,"
H 8 Q 6       V2 H 3 Q 1  V3 H 5 Q 4 V4 H 1 Q 4'   M8 / "(tied) I"
H 8 I 6 4     V2 H. 4'    V3 H. 6    V4 H. 4'      M9 / "once was"
H 6 Q 5       V2 H 4 Q 3  V3 H 4 Q 5 V4 H 4 Q 1    M10 / "lost, but"
H 4 Q 2       V2 H 2 Q 0  V3 H. 4    V4 H. 7       M11 / "now am"
H 1' Q 1      V2 H. -1    V3 H. 1    V4 H. 4'      M12 / "found, was"
H 4 I 6 4     V2 H. 1'    V3 H. 6    V4 H. 4'      M13 / "blind but"
H 6 Q 5       V2 H 1 Q 0  V3 H 4 Q 3 V4 H 4 Q 1    M14 / "now I"
H. 4          V2 H. -1    V3 H. 4    V4 H. 4       M15 / "see."
H. 4          V2 H. -1    V3 H. 4'   V4 H. 4'      M16 / (held)
>0 )1

P =F0 / "A-men", slower: C major to G major
H. 2 V2 H. 0 V3 H. 4' V4 H. 7 M17
H. 1 V2 H. -1 V3 H. 4 V4 H. 4 M18
