-- Account deletion: removes the calling user; every row they own goes with them (the foreign
-- keys cascade). Their stored files are removed by the gateway after the call succeeds.

create or replace function public.delete_own_account() returns void
    language plpgsql security definer set search_path = ''
as $$
declare
    me uuid := auth.uid();
begin
    if me is null then
        raise exception 'not signed in' using errcode = '42501';
    end if;
    delete from auth.users where id = me;
end
$$;

revoke all on function public.delete_own_account() from public;
grant execute on function public.delete_own_account() to authenticated;
