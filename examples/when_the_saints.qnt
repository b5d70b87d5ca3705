/ When the Saints Go Marching In: the spiritual, as a slow verse and then
/ two marching choruses in E-flat major for a brass band of five voices.
/ Shows: a key signature with flats, tempo and tempo unit changes (the slow
/ verse counts quarter notes, the march counts half notes with NH), a part
/ replayed with another waveform, staccato off-beats, an accidental (D&)
/ that holds for the rest of its measure.
/ length: 1:15
/ voices: 5

/ E-flat major: B&, E& and A& from the first bar line on. In the marches
/ voice 2 doubles the tune an octave lower (U7); in the verse it rests under
/ held chords. Voice 3 is the bass (U7).
K3& V2 U7 V3 U7
M

/ The verse, slow and free: 79 quarter notes a minute, held chords.
/ Degrees from C4: 2 is E&4, 4 G4, 5 A&4, 6 B&4; -1 B&3, -3 G3.
/ Bars 1 and 2 are played twice: the second time they are bars 3 and 4.
=D0 NQ
( Q $ 2 4 5   V3 W 2    V4 W -1   V5 W -3   M1 / "Oh when the", then "go march-ing"
  W 6         V3 W 2    V4 W -1   V5 W -3   M2 / "saints", then "in"
)1
Q $ 2 4 5     V3 W 2    V4 W -1   V5 W -3   M5 / "Oh when the"
H 6 4         V3 W 2    V4 W -1   V5 W -3   M6 / "saints go"
H 2 4         V3 W 2    V4 W -1   V5 W -3'  M7 / "march-ing"
W 3           V3 W -1   V4 W -2   V5 W -4   M8 / "in"

/ The march: a beat is a half note (NH), 94 of them a minute. Tune and
/ its lower octave; bass on the beats; voices 4 and 5 play the off-beats
/ short (","), oom-pah.
P01 NH =B0 YA V2 YB V3 YD V4 YC V5 YC M
Q $ 2 4 5  V2 Q $ 2 4 5  V3 Q 2 $ -1 $  V4 Q $ 4, $ 4,  V5 Q $ -1, $ -1,  M1
W 6        V2 W 6        V3 Q 2 $ -1 $  V4 Q $ 4, $ 4,  V5 Q $ -1, $ -1,  M2
Q $ 2 4 5  V2 Q $ 2 4 5  V3 Q 2 $ -1 $  V4 Q $ 4, $ 4,  V5 Q $ -1, $ -1,  M3
W 6        V2 W 6        V3 Q 2 $ -1 $  V4 Q $ 4, $ 4,  V5 Q $ -1, $ -1,  M4
Q $ 2 4 5  V2 Q $ 2 4 5  V3 Q 2 $ -1 $  V4 Q $ 4, $ 4,  V5 Q $ -1, $ -1,  M5
H 6 4      V2 H 6 4      V3 Q 2 $ -1 $  V4 Q $ 4, $ 4,  V5 Q $ -1, $ -1,  M6
H 2 4      V2 H 2 4      V3 Q 2 $ -1 $  V4 Q $ 4, $ 4,  V5 Q $ -1, $ -1,  M7
W 3        V2 W 3        V3 Q -1 $ 3 $  V4 Q $ 3, $ 3,  V5 Q $ -2, $ -2,  M8
Q $ 4' 4 3 V2 Q $ 4' 4 3 V3 Q 2 $ -1 $  V4 Q $ 4, $ 4,  V5 Q $ -1, $ -1,  M9
H. 2' Q 2  V2 H. 2' Q 2  V3 Q 2 $ -1 $  V4 Q $ 4, $ 4,  V5 Q $ -1, $ -1,  M10
/ E&7: the off-beat D& (1&) makes the next D of the bar flat as well
H 4 6'     V2 H 4 6'     V3 Q 2 $ -1 $  V4 Q $ 1&, $ 1, V5 Q $ -1, $ -1,  M11
Q 6 H. 5   V2 Q 6 H. 5   V3 Q -2 $ 2 $  V4 Q $ 0, $ 0,  V5 Q $ -2, $ -2,  M12
Q $ 4 5 6  V2 Q $ 4 5 6  V3 Q 2 $ -1 $  V4 Q $ 4, $ 4,  V5 Q $ -1, $ -1,  M13
H 4 2      V2 H 4 2      V3 Q 2 $ -1 $  V4 Q $ 4, $ 4,  V5 Q $ -1, $ -1,  M14
W 3        V2 W 3        V3 Q -1 $ 3 $  V4 Q $ 3, $ 3,  V5 Q $ -2, $ -2,  M15
W 2        V2 W 2        V3 Q 2 $ -1 $  V4 Q $ 4, $ 4,  V5 Q $ -1, $ -1,  M16

R01 YE / the second chorus: the same music, the tune on waveform E

/ The last line again, slowly, counted in quarter notes.
P NQ =E0
H 4 2   V2 H 4 2   V3 W 2    V4 W 4    V5 W -1   M14
W 3     V2 W 3     V3 W -1   V4 W 3    V5 W -2   M15
W 2     V2 W 2     V3 W 2    V4 W 4    V5 W -1   M16
