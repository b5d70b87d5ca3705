/ Minuet in G (BWV Anh. 114, from the notebook for Anna Magdalena Bach,
/ 1725, probably by Christian Petzold): the first section, played twice,
/ for the two hands of a keyboard.
/ Shows: a key signature with a sharp, a repeat group of sixteen bars,
/ articulations (";" for the detached quarter notes, "," for the short ones
/ of the cadences), eighth-note runs, a waveform of our own, a layout that
/ puts the right hand on the left channel and the left hand on the right
/ (Z1).
/ length: 0:48
/ voices: 2

/ A harpsichord-like waveform with many strong harmonics.
JASACB97543D

/ G major, 121 quarter notes a minute; voice 2 (left hand) an octave down.
K1# =88 Z1
YA V2 YA U7
M

( / the section, twice
Q 8; I 4 5 6 7    V2 H 4 Q 5      M1
Q 8; 4; 4;        V2 H. 6         M2
Q 9; I 7 8 9 A    V2 H. 7         M3
Q B; 4; 4;        V2 H. 6         M4
Q 7; I 8 7 6 5    V2 H. 5         M5
Q 6; I 7 6 5 4    V2 H. 4         M6
Q 3; I 4 5 6 4    V2 Q 8, 6, 4,   M7
H. 5              V2 Q 8, 1, 7,   M8
Q 8; I 4 5 6 7    V2 H. 6'        M9
Q 8; 4; 4;        V2 H. 6         M10
Q 9; I 7 8 9 A    V2 H. 7         M11
Q B; 4; 4;        V2 H. 6         M12
Q 7; I 8 7 6 5    V2 H. 7         M13
Q 6; I 7 6 5 4    V2 H. 6         M14
Q 5; I 6 5 4 3    V2 Q 7, 8, 1,   M15
H. 4              V2 Q 4, 1, -3,  M16
)1
