Q02
4M
