# The Debian package, built with dpkg-deb from the release build (packaging/build-deb.sh).
#   make deb        build/quillmor_<version>_<arch>.deb, its Depends computed by dpkg-shlibdeps
#   make test-deb   lintian, appstreamcli and desktop-file-validate on it (packaging/check-deb.sh),
#                   then, as root, installs it with apt-get, starts the installed program under
#                   Xvfb + openbox and removes it again (tests/host-e2e/deb.test.mjs)
.PHONY: deb test-deb test-deb-checks test-deb-install

DEB = build/quillmor_$(shell dpkg-parsechangelog -l packaging/changelog -S Version)_$(shell dpkg --print-architecture).deb

deb: host
	@bash packaging/build-deb.sh build

test-deb: test-deb-checks test-deb-install

test-deb-checks: deb
	@bash packaging/check-deb.sh $(DEB)

test-deb-install: deb
	@QUILLMOR_DEB=$(DEB) node --test tests/host-e2e/deb.test.mjs
