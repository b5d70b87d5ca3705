/ a comment line
Q0 2 4 M
