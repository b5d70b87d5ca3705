W0 H1 Q2 I3 S4 T5 X6 W:. H.. Q:. I. S: T. X..M
