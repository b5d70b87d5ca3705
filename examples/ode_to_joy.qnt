/ Ode to Joy: the theme of the last movement of Beethoven's ninth symphony
/ (1824), arranged for five voices in D major.
/ Shows: a key signature with sharps, parts with ids replayed by R, a repeat
/ group around the repeated second half, voice transposition (U), waveform
/ choice (Y), dotted notes, detached repeated notes, an accidental that lasts
/ to the bar line, bar labels and comments.
/ length: 0:53
/ voices: 5

/ D major, about 115 quarter notes a minute, voices 1 and 2 on the left and
/ 3 to 5 on the right. Voice 4 (bass) sounds an octave lower, voice 5 (the
/ descant of the middle section) an octave higher.
K2# =90 Z0
YA V2 YC V3 YC V4 YB U7 V5 YE U+7
M

/ Degrees count from C4: 1 is D4, 3 is F#4 (the key makes it sharp), 5 is A4.
/ A repeated note is marked ' so that the two are heard apart.

P01 / bars 1 to 3, shared by both halves of the tune
Q 3' 3 4 5'    V2 Q 1' 1 2 3'   V3 H -2' -2'   V4 H 1 -2       M1
Q 5 4 3 2      V2 Q 3 2 1 0     V3 H -2 -3     V4 H 1 -2       M2
Q 1' 1 2 3'    V2 H -2 0'       V3 H -4 -5     V4 Q 1 3 -2 0   M3

P02 / bar 4: the first phrase ends on the dominant
Q. 3 I 2' H 2  V2 H 1 0         V3 H -4 -5     V4 W -2         M4

R01 / bars 5 to 7 are bars 1 to 3 again

P03 / bar 8: the second phrase ends on the tonic
Q. 2 I 1' H 1  V2 H 0 -2        V3 H -3 -4     V4 H -2 1'      M8

/ Bars 9 to 16, played twice: the middle phrase (a new part each pass,
/ anonymous so that it may be written twice), then bars 1 to 3 and bar 8.
( P
Q 2' 2 3 1        V2 H 0 -2   V3 H -5 -4    V4 H -2 1        V5 Q 2' 2 3 1        M9
Q 2 I 3 4 Q 3 1   V2 H 0 -2   V3 H -5 -4    V4 Q -2 0 1 3    V5 Q 2 I 3 4 Q 3 1   M10
Q 2 I 3 4 Q 3 2   V2 H 0 1'   V3 H -5 -1    V4 H -2 -1       V5 Q 2 I 3 4 Q 3 2   M11
/ E7 to A: the tenor's G# (-3#) also raises the bass's G on beat 2,
/ because an accidental holds for every voice until the bar line.
Q 1 2 H -2        V2 H 1 0    V3 H -3# -2'  V4 Q -5 -3 H -2  V5 Q 1 2 H -2        M12
R01 R03 )1

P =D0 / the last chord, slower
W 8 V2 W 3 V3 W -2 V4 W 1 V5 W 3 M17
