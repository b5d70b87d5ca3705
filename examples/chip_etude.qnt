/ Etude for Five Waveforms: a short study in A minor, written for this
/ project: sixteenth-note arpeggios over a bass, a chromatic bar, a slow
/ middle section with a trill, and a spread final chord.
/ Shows: tempo units NS, NI and NT with their tempos, double sharps and
/ double flats, a natural, O1, O2 (an F# held over the bar line), O0, both
/ waveform forms and the T form of J, the L command, fixed pitches with an
/ ordinary note among them (+), the downward mode (@), a repeat group inside
/ one voice's measure, every length letter from W to X, layouts Z4, Z5, Z8.
/ length: 0:39
/ voices: 5

/ Waveforms: A a bright arpeggio, E a soft noise (seed 0001, taps 8016,
/ level 6) for the shaker. "JDT5" reads one digit and leaves D as it is;
/ "L0" reads one digit and does nothing at all.
JASF9753100C
JER000180166
JDT5 L0

/ The arpeggios count sixteenth notes as the beat (NS): =30 makes 345 of
/ them a minute. Voice 2, the bass, two octaves down. Voices 2 and 4 on the
/ left (Z4). O1: each voice keeps its own accidentals, so the held notes of
/ voices 2 and 3 are not changed by the arpeggio's.
P01 NS =30 Z4 O1
YA V2 YB UE V3 YC V4 YD V5 YE
M

/ Voice 4 strikes fixed-pitch bells (_; ' sounds for one tick, " for two),
/ voice 5 shakes noise in a figure of sixteenth, thirty-second and
/ sixty-fourth notes, repeated four times inside its own measure by ( ... )3.
S -2 0 2 5 7 5 2 0 -2 0 2 5 7 5 2 0  V2 W 5    V3 W 7  V4 _ Q E' $ C" $ *  V5 _ ( S F' T F' F' S F' X F' F' F' F' )3 *  M1
S -2 1 3 5 8 5 3 1 -2 1 3 5 8 5 3 1  V2 W 5    V3 W 8  V4 _ Q E' $ C" $ *  V5 _ ( S F' T F' F' S F' X F' F' F' F' )3 *  M2
/ The G# holds for the whole bar: the second -3 is sharp as well.
S -3# -1 1 2 6 2 1 -1 -3 -1 1 2 6 2 1 -1  V2 W 4#  V3 W 6  V4 _ Q E' $ C" $ *  V5 _ ( S F' T F' F' S F' X F' F' F' F' )3 *  M3
S -2 0 2 5 7 5 2 0 -2 0 2 5 7 5 2 0  V2 W 5    V3 W 7  V4 _ Q E' $ C" $ *  V5 _ ( S F' T F' F' S F' X F' F' F' F' )3 *  M4
/ Chromatic bar: F F# F## (sounds G) G# A B C D E D C B B& B&& (sounds A)
/ A& and G, whose natural (4%) cancels the G# earlier in the bar.
S 3 3# 3## 4# 5 6 7 8 9 8 7 6 6& 6&& 5& 4%  V2 W 2  V3 W 6  V4 _ Q E' $ C" $ *  V5 _ ( S F' T F' F' S F' X F' F' F' F' )3 *  M5
S -4 0 3 5 7 5 3 0 -4 0 3 5 7 5 3 0  V2 W 3    V3 W 7' V4 _ Q E' $ C" $ *  V5 _ ( S F' T F' F' S F' X F' F' F' F' )3 *  M6
/ D7 over F#; O2 keeps this bar's F# in force over the next bar line.
S -4# -2 0 1 5 1 0 -2 -4 -2 0 1 5 1 0 -2  V2 W 3#  V3 W 7  V4 _ Q E' $ C" $ *  V5 _ ( S F' T F' F' S F' X F' F' F' F' )3 *  O2 M7
/ E with F# (the plain 3 is still sharp), then A minor.
S 2 3 4# 6 9 6 4 3 2 3 4 6 9 6 4 3  V2 W 2    V3 W 6  V4 _ Q E' $ C" $ *  V5 _ ( S F' T F' F' S F' X F' F' F' F' )3 *  M8

/ Slow middle section: the eighth note is the beat (NI), 103 a minute;
/ voices 3 and 4 on the left (Z5). The tenor is written downward (@): 2 is
/ A3, 1 is B3, and +2 (upward) E4. O0 clears the options.
P02 NI =A0 Z5 O0
Q 9 X 8 9 8 9 8 9 8 9 8 9 8 9 8 9 8 9 Q 7 6  V2 W 5  V3 @ H 2 1 *  V4 _ H C' E' *  M9
H. 5 Q 4#                                   V2 W 2  V3 @ H 1 +2 *  V4 _ H C' E' *  M10

/ The final chord, spread: the thirty-second note is the beat (NT). Voice
/ 4 plays an ordinary note (+C, A5) although the mode is fixed pitches.
P03 NT =40 Z8
W 5  V2 W 5  V3 I $ H.. 7  V4 _ Q $ H. +C *  M11
